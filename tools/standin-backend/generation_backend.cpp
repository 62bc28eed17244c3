/*
 * Turns speech requests into WAV files and the JSON that describes them, bent where the scenario
 * plans it. A planned answer is taken from one of two queues; hold waits as it says and reports a
 * cancellation, and generate lets it steer what is produced. Narrations stay in memory by session
 * id, so that they can be read, partly spoken again or deleted. One mutex guards the queues,
 * cancelled ids, narrations and counters; speaking and file work happen outside it, so a slow
 * request does not block the others.
 */
#include "generation_backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace standin {

namespace {

constexpr auto kLongestCancelWait = std::chrono::seconds(30);
// The pause between the segments of an assembled narration.
constexpr int kSegmentGapSamples = kSampleRate / 5;

// Has to list every key parse_answers reads: one missing here is refused as unknown before it is
// read.
const std::set<std::string> kAnswerKeys{"delay_ms", "wait_for_cancel", "honour_cancel", "status",     "detail",
                                        "raw_body", "narration",       "file",          "drop_after_apply"};

void only_keys(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
  if (!object.is_object()) exit_with_scenario_error(where + " must be an object");
  for (const auto& [key, value] : object.items()) {
    if (!allowed.contains(key)) exit_with_scenario_error("unknown key `" + key + "` in " + where);
  }
}

// Keys left out keep the defaults of a normal answer. A value of the wrong JSON type throws, and
// is reported as a scenario error with the list's name.
std::deque<PlannedAnswer> parse_answers(const Json& list, const std::string& where) {
  std::deque<PlannedAnswer> answers;
  if (!list.is_array()) exit_with_scenario_error(where + " must be a list");
  for (const auto& entry : list) {
    only_keys(entry, kAnswerKeys, "an entry of " + where);
    PlannedAnswer answer;
    try {
      answer.delay_ms = entry.value("delay_ms", 0);
      answer.wait_for_cancel = entry.value("wait_for_cancel", false);
      answer.honour_cancel = entry.value("honour_cancel", true);
      answer.status = entry.value("status", 200);
      answer.detail = entry.value("detail", std::string());
      if (entry.contains("raw_body")) answer.raw_body = entry.at("raw_body").get<std::string>();
      answer.narration = entry.value("narration", std::string());
      if (entry.contains("file")) answer.file = entry.at("file").get<std::string>();
      answer.drop_after_apply = entry.value("drop_after_apply", false);
    } catch (const Json::exception& error) {
      exit_with_scenario_error(where + ": " + error.what());
    }
    if (!std::set<std::string>{"", "always", "never", "blank_segment"}.contains(answer.narration)) {
      exit_with_scenario_error("narration in " + where + " must be \"always\", \"never\" or \"blank_segment\"");
    }
    answers.push_back(std::move(answer));
  }
  return answers;
}

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string output_path(const std::string& name) { return "/outputs/" + name; }

// The caller holds the mutex. An empty queue gives a default plan: no delay, status 200, nothing
// overridden.
PlannedAnswer take(std::deque<PlannedAnswer>& answers) {
  if (answers.empty()) return {};
  PlannedAnswer answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

}  // namespace

// An end mark cuts only before a space, tab, line break or the end of the text. "Custa 3.5 mil.
// Ok?" gives "Custa 3.5 mil." and "Ok?": the first full stop is followed by 5. In "Bem..." only
// the last dot cuts.
std::vector<std::string> split_sentences(const std::string& text) {
  std::vector<std::string> sentences;
  std::string current;
  auto finish = [&] {
    if (!blank(current)) sentences.push_back(trimmed(current));
    current.clear();
  };
  // Three bytes in UTF-8, while the loop goes byte by byte; the match succeeds once the third has
  // been appended.
  const std::string ellipsis = "\xE2\x80\xA6";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      finish();
      continue;
    }
    current.push_back(c);
    const bool at_end = c == '.' || c == '!' || c == '?' || current.ends_with(ellipsis);
    const bool space_follows = i + 1 >= text.size() || text[i + 1] == ' ' || text[i + 1] == '\n' || text[i + 1] == '\t';
    if (at_end && space_follows) finish();
  }
  // Keeps a last sentence that has no end mark.
  finish();
  return sentences;
}

// The first call's scenario builds the instance; later calls get the same one, and their argument
// is not read.
GenerationBackend& GenerationBackend::of(const Standin& standin) {
  static GenerationBackend backend(standin.scenario.extra.value("generation", Json::object()),
                                   standin.scenario.extra.value("download", Json::object()),
                                   OutputStore::instance());
  return backend;
}

GenerationBackend::GenerationBackend(const Json& generation, const Json& download, OutputStore& outputs)
    : outputs_(outputs) {
  only_keys(generation, {"answers", "recreations", "narration_read_status"}, "generation");
  only_keys(download, {"fail_first", "status"}, "download");
  generation_answers_ = parse_answers(generation.value("answers", Json::array()), "generation.answers");
  recreation_answers_ = parse_answers(generation.value("recreations", Json::array()), "generation.recreations");
  try {
    narration_read_status_ = generation.value("narration_read_status", 200);
    download_failures_left_ = download.value("fail_first", 0);
    download_failure_status_ = download.value("status", 404);
  } catch (const Json::exception& error) {
    exit_with_scenario_error(error.what());
  }
}

PlannedAnswer GenerationBackend::next_generation_answer() {
  std::lock_guard lock(mutex_);
  return take(generation_answers_);
}

PlannedAnswer GenerationBackend::next_recreation_answer() {
  std::lock_guard lock(mutex_);
  return take(recreation_answers_);
}

// With a delay of 500 ms and a cancellation after 200, it returns true at about 200; if the plan
// does not honour cancellations, it waits the full 500 and returns false. wait_for_cancel takes
// precedence over the delay.
bool GenerationBackend::hold(const std::string& generation_id, const PlannedAnswer& plan) {
  std::unique_lock lock(mutex_);
  // A request without an id cannot be cancelled. Each wait tests this first, so a cancellation
  // that came earlier is noticed at once.
  auto cancelled = [&] { return !generation_id.empty() && cancelled_.contains(generation_id); };
  if (plan.wait_for_cancel) {
    cancelled_changed_.wait_for(lock, kLongestCancelWait, cancelled);
  } else if (plan.delay_ms > 0) {
    cancelled_changed_.wait_for(lock, std::chrono::milliseconds(plan.delay_ms),
                                [&] { return plan.honour_cancel && cancelled(); });
  }
  // Tested again for plans without any wait, and because a wait may end by running out of time.
  return plan.honour_cancel && cancelled();
}

void GenerationBackend::cancel(const std::string& generation_id) {
  {
    std::lock_guard lock(mutex_);
    // Ids are never taken out: a cancellation may arrive before its generation, and a later one
    // with the same id counts as cancelled too.
    cancelled_.insert(generation_id);
  }
  // Wakes every waiter, since each waits for its own id and a single wake-up could reach the wrong
  // one.
  cancelled_changed_.notify_all();
}

Json GenerationBackend::generate(const SpeechRequest& request, bool segments_asked, const PlannedAnswer& plan) {
  std::vector<std::string> sentences = split_sentences(request.text);
  // "always" makes a narration even of one sentence; with no plan, it takes two sentences and a
  // request for segments.
  const bool narrate = plan.narration == "always" || plan.narration == "blank_segment" ||
                       (plan.narration != "never" && segments_asked && sentences.size() >= 2);
  if (!narrate) {
    const Samples samples = speak(request);
    // The real file is written even when the plan answers with another name.
    const std::string file = output_path(outputs_.write("", "wav", wav_file(samples)));
    return {{"file", plan.file.value_or(file)}, {"duration_seconds", duration_seconds(samples)}};
  }
  // Blank text with a planned narration yields no sentences; one segment keeps back() valid below.
  if (sentences.empty()) sentences.push_back(trimmed(request.text));
  NarrationAudio narration;
  // Kept as the settings for recreate_segment, which puts in the new segment's text.
  narration.voice = request;
  narration.voice.text.clear();
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    SpeechRequest sentence = request;
    sentence.text = sentences[i];
    SegmentAudio segment{static_cast<int>(i), sentences[i], "", speak(sentence)};
    segment.file = outputs_.write("segment", "wav", wav_file(segment.samples));
    narration.segments.push_back(std::move(segment));
  }
  narration.created_at = narration.updated_at = now_seconds();
  assemble(narration);
  Json body;
  {
    std::lock_guard lock(mutex_);
    narration.session_id = "narracao-" + std::to_string(next_session_++);
    // Built before the move below, which empties the local narration, and after the session id is
    // set, which it includes.
    body = narration_json(narration);
    narrations_[narration.session_id] = std::move(narration);
  }
  // Only the answer is altered: read_narration still shows the stored text.
  if (plan.narration == "blank_segment") body["segments"].back()["text"] = "  ";
  if (plan.file) body["file"] = *plan.file;
  return {{"file", body["file"]}, {"narration", body}};
}

// Gaps go between segments, not around them: three segments get two gaps of a fifth of a second.
// The previous whole file is not removed here; recreate_segment does that.
void GenerationBackend::assemble(NarrationAudio& narration) {
  Samples whole;
  for (const auto& segment : narration.segments) {
    if (!whole.empty()) whole.insert(whole.end(), kSegmentGapSamples, 0);
    whole.insert(whole.end(), segment.samples.begin(), segment.samples.end());
  }
  narration.file = outputs_.write("narration", "wav", wav_file(whole));
}

// Segments and narrations hold bare store names, as remove needs them; the "/outputs/" prefix is
// added only for the answer.
Json GenerationBackend::narration_json(const NarrationAudio& narration) const {
  Json segments = Json::array();
  for (const auto& segment : narration.segments) {
    segments.push_back({{"index", segment.index},
                        {"text", segment.text},
                        {"file", output_path(segment.file)},
                        {"duration_seconds", duration_seconds(segment.samples)}});
  }
  return {{"session_id", narration.session_id},
          {"file", output_path(narration.file)},
          {"segments", segments},
          {"created_at", narration.created_at},
          {"updated_at", narration.updated_at}};
}

std::pair<int, Json> GenerationBackend::read_narration(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  // Comes before the lookup, so a planned failure also covers unknown sessions.
  if (narration_read_status_ != 200) return {narration_read_status_, {{"detail", "Falha ao ler a narração."}}};
  auto found = narrations_.find(session_id);
  if (found == narrations_.end()) return {404, {{"detail", "Narração não encontrada."}}};
  return {200, {{"narration", narration_json(found->second)}}};
}

std::pair<int, Json> GenerationBackend::recreate_segment(const std::string& session_id, const std::string& index_text,
                                                         const std::string& text) {
  if (blank(text)) return {400, {{"detail", "O texto do trecho não pode ficar vazio."}}};
  NarrationAudio narration;
  {
    std::lock_guard lock(mutex_);
    auto found = narrations_.find(session_id);
    if (found == narrations_.end()) return {404, {{"detail", "Narração não encontrada."}}};
    // Works on a copy, so the lock is free during speech and readers see the old narration until
    // the new one is stored.
    narration = found->second;
  }
  // Compared as text, so no parsing can fail: "1" finds segment 1, while "01" or "x" gets a 404.
  auto segment = std::find_if(narration.segments.begin(), narration.segments.end(),
                              [&](const SegmentAudio& entry) { return std::to_string(entry.index) == index_text; });
  if (segment == narration.segments.end()) return {404, {{"detail", "Trecho não encontrado."}}};
  SpeechRequest request = narration.voice;
  request.text = trimmed(text);
  // Both names are noted now, because the steps below overwrite them.
  const std::string old_segment = segment->file;
  const std::string old_whole = narration.file;
  segment->text = request.text;
  segment->samples = speak(request);
  segment->file = outputs_.write("segment", "wav", wav_file(segment->samples));
  assemble(narration);
  narration.updated_at = now_seconds();
  Json body;
  {
    std::lock_guard lock(mutex_);
    body = narration_json(narration);
    narrations_[session_id] = std::move(narration);
  }
  // Removed last, when the stored narration already names the new files.
  outputs_.remove(old_segment);
  outputs_.remove(old_whole);
  return {200, {{"file", body["file"]}, {"narration", body}}};
}

bool GenerationBackend::delete_narration(const std::string& session_id) {
  NarrationAudio narration;
  {
    std::lock_guard lock(mutex_);
    auto found = narrations_.find(session_id);
    if (found == narrations_.end()) return false;
    // Taken out of the map under the lock, so a second deletion finds nothing and the files are
    // removed once.
    narration = std::move(found->second);
    narrations_.erase(found);
  }
  outputs_.remove(narration.file);
  for (const auto& segment : narration.segments) outputs_.remove(segment.file);
  return true;
}

// With fail_first at 2, the first two calls return the planned status and the third returns
// nothing, which lets the download go ahead.
std::optional<std::pair<int, Json>> GenerationBackend::planned_download_failure() {
  std::lock_guard lock(mutex_);
  if (download_failures_left_ <= 0) return std::nullopt;
  --download_failures_left_;
  return std::pair<int, Json>{download_failure_status_, {{"detail", "Arquivo indisponível para download."}}};
}

}  // namespace standin
