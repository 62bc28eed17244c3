/*
 * Simulates the model side of the backend: which profiles are installed and loaded, a load in
 * progress, one download at a time and the chosen device. The scenario sets the starting state and
 * queues planned answers for loads and downloads. No timer drives it: a pending load moves on with
 * each status read and a download with each progress read, so a test sets the pace by polling. The
 * state is shared by the request handlers, so the entry points take the mutex, while helpers such
 * as status_body, settle_load and advance_download expect it to be held already.
 */
#include "model_backend.h"

#include <cstdlib>
#include <set>
#include <stdexcept>

namespace standin {

namespace {

// Throws instead of exiting, so that ModelBackend::of can report every fault found while building
// in one place. A misspelt key is refused, not silently ignored.
void check_keys(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
  if (!object.is_object()) throw std::runtime_error(where + " must be an object");
  for (const auto& [key, value] : object.items()) {
    if (!allowed.contains(key)) throw std::runtime_error("unknown key `" + key + "` in " + where);
  }
}

// The constructor lets a scenario adjust these profiles but not add to them: an id outside this
// set is refused.
std::vector<ProfileFiles> default_profiles() {
  return {{"q8_native", "Leve", true, true, "", 734003200, 3},
          {"f16_native", "Alta qualidade", false, true, "", 1610612736, 4}};
}

LoadAnswer parse_load_answer(const Json& answer) {
  check_keys(answer, {"status", "detail", "detail_object", "loads", "model_error", "loading_reads"}, "a load answer");
  // The fresh struct supplies the fallbacks, so a key left out keeps the default of its member.
  LoadAnswer parsed;
  parsed.status = answer.value("status", parsed.status);
  parsed.detail = answer.value("detail", parsed.detail);
  parsed.detail_object = answer.value("detail_object", parsed.detail_object);
  parsed.loads = answer.value("loads", parsed.loads);
  parsed.model_error = answer.value("model_error", parsed.model_error);
  parsed.loading_reads = answer.value("loading_reads", parsed.loading_reads);
  return parsed;
}

DownloadPlan parse_download_plan(const Json& plan) {
  check_keys(plan, {"steps", "end", "end_after_step", "error", "request_status", "progress_status", "exit_at_step"},
             "a download plan");
  DownloadPlan parsed;
  // At least one step, because download_record divides by this number.
  parsed.steps = std::max(1, plan.value("steps", parsed.steps));
  parsed.end = plan.value("end", parsed.end);
  // advance_download copies this word into the download's status, so only words that
  // download_record can put into a message are let through.
  if (parsed.end != "completed" && parsed.end != "error" && parsed.end != "paused" && parsed.end != "cancelled") {
    throw std::runtime_error("a download plan's end must be completed, error, paused or cancelled");
  }
  parsed.end_after_step = plan.value("end_after_step", parsed.end_after_step);
  parsed.error = plan.value("error", parsed.error);
  parsed.request_status = plan.value("request_status", parsed.request_status);
  parsed.progress_status = plan.value("progress_status", parsed.progress_status);
  parsed.exit_at_step = plan.value("exit_at_step", parsed.exit_at_step);
  return parsed;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

Json error_body(const std::string& detail) { return {{"detail", detail}}; }

std::string profile_path(const std::string& id) { return "/srv/morvane-standin/models/" + id; }

}  // namespace

ModelBackend& ModelBackend::of(const Standin& standin) {
  static ModelBackend* instance = [&standin] {
    const Json& extra = standin.scenario.extra;
    try {
      return new ModelBackend(extra.value("model", Json::object()), extra.value("device", Json::object()),
                              extra.value("gpus", Json::object()));
    } catch (const std::exception& error) {
      exit_with_scenario_error(error.what());
    }
  }();
  return *instance;
}

ModelBackend::ModelBackend(const Json& model, const Json& device, const Json& gpus) : profiles_(default_profiles()) {
  check_keys(model, {"profiles", "active_profile", "loaded", "ggml_backend", "status_http", "last_model_error", "load",
                     "downloads", "running_download"},
             "model");
  const Json profiles = model.value("profiles", Json::object());
  for (const auto& [id, given] : profiles.items()) {
    check_keys(given, {"installed", "runnable", "detail", "size_bytes", "files"}, "a profile");
    // The pointer leads into profiles_, so the assignments below change the stored profile, and a
    // key left out keeps its current value.
    ProfileFiles* files = profile(id);
    if (files == nullptr) throw std::runtime_error("unknown profile `" + id + "`");
    files->installed = given.value("installed", files->installed);
    files->runnable = given.value("runnable", files->runnable);
    files->detail = given.value("detail", files->detail);
    files->size_bytes = given.value("size_bytes", files->size_bytes);
    files->files = std::max(1, given.value("files", files->files));
  }
  active_profile_ = model.value("active_profile", std::string("q8_native"));
  // A model starts loaded unless the scenario says otherwise, but only if the active profile is
  // known and installed. If not, the backend starts with nothing loaded and raises no error.
  if (model.value("loaded", true) && profile(active_profile_) && profile(active_profile_)->installed) {
    loaded_profile_ = active_profile_;
  }
  ggml_backend_ = model.value("ggml_backend", std::string());
  status_http_ = model.value("status_http", 200);
  last_model_error_ = model.value("last_model_error", std::string());
  const Json answers = model.value("load", Json::array());
  for (const auto& answer : answers) load_answers_.push_back(parse_load_answer(answer));
  const Json plans = model.value("downloads", Json::array());
  for (const auto& plan : plans) download_plans_.push_back(parse_download_plan(plan));
  // This has to follow the profiles and the download plans, because start_download reads both and
  // takes the first plan.
  if (model.contains("running_download")) {
    const Json& running = model.at("running_download");
    check_keys(running, {"profiles", "step"}, "running_download");
    start_download(running.at("profiles").get<std::vector<std::string>>(), false);
    // A refused start, such as an unknown profile or a plan with a failing request status, leaves
    // no download, and the step is then ignored.
    if (download_) download_->step = running.value("step", 0);
  }

  check_keys(device, {"type", "label"}, "device");
  device_ = {{"type", device.value("type", std::string("cpu"))},
             {"label", device.value("label", std::string("Processador do stand-in"))}};
  check_keys(gpus, {"list", "selected_cuda_index", "switch_status", "switch_detail"}, "gpus");
  gpu_list_ = gpus.value("list", Json::array());
  selected_cuda_index_ = gpus.value("selected_cuda_index", Json());
  switch_status_ = gpus.value("switch_status", 200);
  switch_detail_ = gpus.value("switch_detail", std::string());
}

// Gives null for an unknown id. It takes no lock, so outside the constructor the caller must hold
// the mutex while it uses the pointer.
ProfileFiles* ModelBackend::profile(const std::string& id) {
  for (auto& files : profiles_) {
    if (files.id == id) return &files;
  }
  return nullptr;
}

Json ModelBackend::status_body() const {
  Json profiles = Json::object();
  bool active_installed = false;
  for (const auto& files : profiles_) {
    profiles[files.id] = {{"installed", files.installed},
                          {"runnable", files.runnable},
                          {"is_active", files.id == active_profile_},
                          {"path", profile_path(files.id)},
                          {"detail", files.detail}};
    if (files.id == active_profile_) active_installed = files.installed;
  }
  // installed speaks of the active profile and loaded of whichever model is in memory, so the two
  // can differ.
  Json body = {{"installed", active_installed},
               {"loaded", loaded_profile_.has_value()},
               {"loading", pending_load_.has_value()},
               {"active_profile", active_profile_},
               {"model_path", loaded_profile_ ? profile_path(*loaded_profile_) : ""},
               {"profiles", profiles},
               {"device", device_},
               {"active_ggml_backend", ggml_backend_},
               {"last_model_error", last_model_error_}};
  if (loaded_profile_) {
    body["model_devices"] = {{"model_device", device_.value("type", "cpu") == "cpu" ? "cpu" : "cuda:0"}};
  }
  if (download_) body["download"] = download_record();
  return body;
}

std::string ModelBackend::download_label() const {
  std::vector<std::string> labels;
  for (const auto& id : download_->profiles) {
    for (const auto& files : profiles_) {
      if (files.id == id) labels.push_back(files.label);
    }
  }
  return joined(labels, " + ");
}

Json ModelBackend::download_record() const {
  std::uint64_t total = 0;
  int files_total = 0;
  for (const auto& id : download_->profiles) {
    for (const auto& files : profiles_) {
      if (files.id != id) continue;
      total += files.size_bytes;
      files_total += files.files;
    }
  }
  const int steps = download_->plan.steps;
  // The step may lie beyond the plan, since a scenario can set it directly, so it is capped to
  // keep the received bytes within the total.
  const int step = std::min(download_->step, steps);
  // Validating and installing already count as fully received: what is left at that point is no
  // longer transfer.
  const bool done = download_->status == "completed" || download_->status == "validating" ||
                    download_->status == "installing";
  // Dividing first drops the remainder: 10 bytes in 4 steps make 2 a step, so 6 after step 3. The
  // finished states take the total itself, so nothing is missing at the end.
  const std::uint64_t received = done ? total : total / static_cast<std::uint64_t>(steps) * step;
  // Multiplying first keeps small counts from rounding to zero: 4 files at step 3 of 5 give 12 /
  // 5, so 2 are complete and the message names file 3.
  const int files_completed = done ? files_total : files_total * step / steps;
  const std::string label = download_label();
  std::string message;
  const std::string& status = download_->status;
  if (status == "downloading") {
    // The cap keeps the message from naming a file past the last one when the step has already
    // reached the end of the plan.
    message = "Baixando " + label + ": arquivo " + std::to_string(std::min(files_completed + 1, files_total)) +
              " de " + std::to_string(files_total) + ".";
  } else if (status == "validating") {
    message = "Validando arquivos de " + label + ".";
  } else if (status == "installing") {
    message = "Instalando " + label + ".";
  } else if (status == "completed") {
    message = label + " pronto para uso.";
  } else if (status == "error") {
    message = "O download de " + label + " falhou.";
  } else if (status == "paused") {
    message = "Download de " + label + " pausado.";
  } else {
    message = "Download de " + label + " cancelado.";
  }
  return {{"status", status},
          {"profile", joined(download_->profiles, ",")},
          {"profiles", download_->profiles},
          {"profile_label", label},
          {"downloaded_bytes", received},
          {"total_bytes", total},
          {"files_completed", files_completed},
          {"files_total", files_total},
          {"current_file", status == "downloading" ? Json("model-" + std::to_string(files_completed + 1) + ".gguf") : Json()},
          {"message", message},
          {"error", download_->error.empty() ? Json() : Json(download_->error)},
          {"target_path", profile_path(download_->profiles.front())}};
}

// Marks whatever profile is active as loaded, so load sets active_profile_ before it comes here. A
// failed load leaves nothing loaded and keeps the error for later status reads.
void ModelBackend::settle_load(const LoadAnswer& answer) {
  if (answer.loads) {
    loaded_profile_ = active_profile_;
    last_model_error_.clear();
  } else {
    loaded_profile_.reset();
    last_model_error_ = answer.model_error;
  }
}

// Each call uses up one read. With loading_reads at 2, the first and second status reads still
// show loading, and the third settles the load and shows its result.
void ModelBackend::advance_load() {
  if (!pending_load_) return;
  auto& [reads_left, answer] = *pending_load_;
  if (reads_left > 0) {
    --reads_left;
    return;
  }
  // Copied first, because answer refers into pending_load_ and would dangle after the reset.
  const LoadAnswer settled = answer;
  pending_load_.reset();
  settle_load(settled);
}

// A planned failing status returns before the load advances, so such reads do not bring it any
// closer to its end.
std::pair<int, Json> ModelBackend::read_status() {
  std::lock_guard lock(mutex_);
  if (status_http_ != 200) return {status_http_, error_body("Status do modelo indisponivel no stand-in.")};
  advance_load();
  return {200, status_body()};
}

// Unlike a status read, this leaves a pending load where it is, so health checks can be polled
// without changing what the test sees next. While a load is pending, model_loaded is false.
Json ModelBackend::health_fields() {
  std::lock_guard lock(mutex_);
  const ProfileFiles* active = profile(active_profile_);
  Json fields = {{"model_loaded", loaded_profile_.has_value() && !pending_load_},
                 {"model_loading", pending_load_.has_value()},
                 {"model_assets_present", active != nullptr && active->installed}};
  if (loaded_profile_) {
    fields["model_devices"] = {{"model_device", device_.value("type", "cpu") == "cpu" ? "cpu" : "cuda:0"}};
  }
  return fields;
}

// Selecting does not load. It only makes the profile active and drops a loaded model that belongs
// to another one; choosing the loaded profile again keeps it in memory.
std::pair<int, Json> ModelBackend::select(const std::string& id) {
  std::lock_guard lock(mutex_);
  const ProfileFiles* files = profile(id);
  if (files == nullptr) return {400, error_body("Perfil desconhecido: " + id)};
  if (!files->installed) return {400, error_body("Modelo nao instalado: " + id)};
  active_profile_ = id;
  if (loaded_profile_ != id) loaded_profile_.reset();
  return {200, {{"ok", true}, {"active_profile", id}}};
}

std::pair<int, Json> ModelBackend::load(const std::string& id) {
  std::lock_guard lock(mutex_);
  const ProfileFiles* files = profile(id);
  if (files == nullptr) return {400, error_body("Perfil desconhecido: " + id)};
  LoadAnswer answer;
  // A planned answer comes before the installed and runnable checks, so a scenario can let a load
  // succeed that the rules would refuse. Each load of a known profile uses one up, and once they
  // are gone the rules below decide.
  if (!load_answers_.empty()) {
    answer = load_answers_.front();
    load_answers_.pop_front();
  } else if (!files->installed) {
    answer = {400, "Modelo nao instalado: " + id};
  } else if (!files->runnable) {
    answer = {400, files->detail.empty() ? "Perfil indisponivel nesta build." : files->detail};
  }
  // A refused load returns before any state changes, so the model loaded until now stays loaded.
  if (answer.status >= 300) {
    if (answer.detail_object) return {answer.status, {{"detail", {{"message", answer.detail}}}}};
    return {answer.status, error_body(answer.detail)};
  }
  active_profile_ = id;
  loaded_profile_.reset();
  // 202 means accepted but unfinished: the load waits for status reads to settle it. Other
  // successful statuses settle it before the answer goes out.
  if (answer.status == 202) {
    pending_load_.emplace(answer.loading_reads, answer);
  } else {
    settle_load(answer);
  }
  return {answer.status, {{"ok", true}, {"profile", id}}};
}

// Unknown ids are refused before anything changes, so later code can use profile(id) without a
// null check. The refusal of an empty list is what lets download_record take the first profile.
std::pair<int, Json> ModelBackend::start_download(const std::vector<std::string>& ids, bool force) {
  std::lock_guard lock(mutex_);
  if (ids.empty()) return {400, error_body("Nenhum perfil informado.")};
  for (const auto& id : ids) {
    if (profile(id) == nullptr) return {400, error_body("Perfil desconhecido: " + id)};
  }
  // Only these three states block a new download. One that is completed, paused, cancelled or
  // failed is replaced.
  if (download_ && (download_->status == "downloading" || download_->status == "validating" ||
                    download_->status == "installing")) {
    return {409, error_body("Ja existe um download de modelo em andamento.")};
  }
  DownloadPlan plan;
  if (!download_plans_.empty()) {
    plan = download_plans_.front();
    // The last plan is never removed, so it serves every later download: plans A and B give A, B,
    // B and so on. Load answers, by contrast, run out.
    if (download_plans_.size() > 1) download_plans_.pop_front();
  }
  // A planned refusal has already used its plan, and leaves an earlier download's record as it
  // was.
  if (plan.request_status != 200) {
    return {plan.request_status, error_body(plan.error.empty() ? "Falha no stand-in." : plan.error)};
  }
  std::vector<std::string> wanted;
  for (const auto& id : ids) {
    // Installed profiles are skipped unless force is set.
    if (force || !profile(id)->installed) wanted.push_back(id);
  }
  const std::string key = joined(ids, ",");
  download_ = Download{wanted.empty() ? ids : wanted, plan, received_steps_[key], "downloading", ""};
  // With everything installed already, the download is born completed and its record shows the
  // full size at once.
  if (wanted.empty()) download_->status = "completed";
  return {200, download_record()};
}

// Makes one move for each progress read. A plan of 3 steps that completes shows steps 1 and 2 as
// downloading, validating on the third read, installing on the fourth and completed on the fifth.
// After that, as after a planned stop, further calls change nothing. The caller must have checked
// that a download exists.
void ModelBackend::advance_download() {
  Download& download = *download_;
  const std::string key = joined(download.profiles, ",");
  if (download.status == "downloading") {
    ++download.step;
    // Ends the process on the spot with status 0, running no destructors or exit handlers, so the
    // client loses the connection in the middle of the download.
    if (download.plan.exit_at_step == download.step) std::_Exit(0);
    // Looked at before the step count, so a stop planned for the last step wins over moving on to
    // validating.
    if (download.plan.end != "completed" && download.step >= download.plan.end_after_step) {
      download.status = download.plan.end;
      if (download.plan.end == "error") {
        download.error = download.plan.error.empty() ? "Conexao interrompida durante o download." : download.plan.error;
      }
      received_steps_[key] = download.step;
    } else if (download.step >= download.plan.steps) {
      download.status = "validating";
    }
  } else if (download.status == "validating") {
    download.status = "installing";
  } else if (download.status == "installing") {
    download.status = "completed";
    // Only here do the profiles become installed, so a load tried during validating or installing
    // still finds them missing, unless the scenario plans its answer.
    for (const auto& id : download.profiles) profile(id)->installed = true;
    received_steps_.erase(key);
  }
}

// Without a download the answer is idle, and advance_download, which needs one, is not reached. A
// planned failing status also returns first, so the download stands still.
std::pair<int, Json> ModelBackend::read_download_progress() {
  std::lock_guard lock(mutex_);
  if (!download_) return {200, {{"status", "idle"}, {"downloaded_bytes", 0}, {"total_bytes", 0}}};
  if (download_->plan.progress_status != 200) {
    return {download_->plan.progress_status, error_body("Progresso indisponivel no stand-in.")};
  }
  advance_download();
  return {200, download_record()};
}

Json ModelBackend::device() {
  std::lock_guard lock(mutex_);
  return device_;
}

Json ModelBackend::gpus() {
  std::lock_guard lock(mutex_);
  return {{"gpus", gpu_list_}, {"selected_cuda_index", selected_cuda_index_}};
}

std::pair<int, Json> ModelBackend::switch_device(const std::string& target, const std::string& index) {
  std::lock_guard lock(mutex_);
  if (switch_status_ != 200) return {switch_status_, error_body(switch_detail_)};
  for (const auto& gpu : gpu_list_) {
    const Json cuda = gpu.value("cuda_index", Json());
    // The index is compared as text, so 0 finds GPU 0 but 00 does not. A target other than cuda
    // matches no GPU and ends in the 400 below.
    if (target != "cuda" || !cuda.is_number_integer() || std::to_string(cuda.get<int>()) != index) continue;
    selected_cuda_index_ = cuda;
    device_ = {{"type", "cuda"}, {"label", gpu.value("name", std::string("GPU"))}};
    if (loaded_profile_) {
      // A loaded model has to be loaded again on the new device: it is dropped and a pending load
      // with the default answer takes its place, which the third status read settles. With nothing
      // loaded, no load is started.
      loaded_profile_.reset();
      pending_load_.emplace(2, LoadAnswer{});
    }
    return {200, {{"device", device_}}};
  }
  return {400, error_body("GPU CUDA " + index + " nao encontrada.")};
}

}  // namespace standin
