// The stand-in's speech side: generations, the narrations they make and
// their segments, cancellations, and the scenario's planned answers. One
// instance per process, shared by the generation, narration and output
// endpoint groups.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "output_store.h"
#include "speech.h"
#include "standin.h"

namespace standin {

// How the stand-in answers one generation or one segment recreation,
// taken in order from the scenario's lists; without an entry it answers
// normally.
struct PlannedAnswer {
  int delay_ms = 0;
  // the answer waits (at most 30 s) until its cancellation arrives
  bool wait_for_cancel = false;
  // a cancellation that arrived before the answer makes it a 409
  bool honour_cancel = true;
  // another status fails with `raw_body` as it is, else with `detail`
  int status = 200;
  std::string detail;
  std::optional<std::string> raw_body;
  // generations: "always" or "never" a narration (else one for two or more
  // sentences when the request asks for segments), or "blank_segment" (a
  // narration whose last segment has blank text)
  std::string narration;
  // generations: the `file` answered instead of the produced one
  std::optional<std::string> file;
  // recreations: the change is applied, then the connection is dropped
  // after the status line and headers
  bool drop_after_apply = false;
};

struct SegmentAudio {
  int index = 0;
  std::string text;
  std::string file;  // a name of the output store
  Samples samples;
};

struct NarrationAudio {
  std::string session_id;
  std::string file;
  std::vector<SegmentAudio> segments;
  SpeechRequest voice;  // language, speed and pitch of the whole narration
  double created_at = 0;
  double updated_at = 0;
};

class GenerationBackend {
 public:
  static GenerationBackend& of(const Standin& standin);

  GenerationBackend(const Json& generation, const Json& download, OutputStore& outputs);

  PlannedAnswer next_generation_answer();
  PlannedAnswer next_recreation_answer();

  // Waits as the answer plans; true when the generation was cancelled and
  // the plan honours it.
  bool hold(const std::string& generation_id, const PlannedAnswer& plan);
  void cancel(const std::string& generation_id);

  // One file for the text, or a narration of its sentences.
  Json generate(const SpeechRequest& request, bool segments_asked, const PlannedAnswer& plan);

  std::pair<int, Json> read_narration(const std::string& session_id);
  // The segment spoken again with the narration's voice and the whole
  // narration reassembled under a new name; the replaced files are removed.
  std::pair<int, Json> recreate_segment(const std::string& session_id, const std::string& index, const std::string& text);
  bool delete_narration(const std::string& session_id);

  // GET /download: the failures the scenario asks for come first.
  std::optional<std::pair<int, Json>> planned_download_failure();

  OutputStore& outputs() { return outputs_; }

 private:
  Json narration_json(const NarrationAudio& narration) const;
  void assemble(NarrationAudio& narration);

  std::mutex mutex_;
  std::condition_variable cancelled_changed_;
  std::set<std::string> cancelled_;
  std::deque<PlannedAnswer> generation_answers_;
  std::deque<PlannedAnswer> recreation_answers_;
  int narration_read_status_ = 200;
  int download_failures_left_ = 0;
  int download_failure_status_ = 404;
  std::map<std::string, NarrationAudio> narrations_;
  unsigned long next_session_ = 1;
  OutputStore& outputs_;
};

// Sentences, split after ".", "!", "?" or "…" and at line breaks; blank
// ones dropped.
std::vector<std::string> split_sentences(const std::string& text);

}  // namespace standin
