// The stand-in's model side: two profiles with their files, the loaded
// model, the device and GPUs, and a model download. Every change is a step
// of a small state machine driven by the scenario and by the requests that
// arrive, never by the clock, so that a test decides when a load settles or
// a download moves on. One instance per process, shared by the groups of
// the model, device and health endpoints.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standin.h"

namespace standin {

// How the backend answers one POST /model/load.
struct LoadAnswer {
  int status = 202;
  std::string detail;
  bool detail_object = false;  // {"detail": {"message": detail}}
  bool loads = true;           // false: it settles without the model
  std::string model_error;     // last_model_error when it does not load
  int loading_reads = 2;       // status reads that still say "loading" (202)
};

// How one model download goes: `steps` progress reads of received bytes,
// then "validating", "installing" and "completed", unless it ends in
// `end` after `end_after_step` steps.
struct DownloadPlan {
  int steps = 4;
  std::string end = "completed";
  int end_after_step = 0;
  std::string error;
  int request_status = 200;  // the POST answers this (with `error` as detail)
  int progress_status = 200; // every progress read answers this
  int exit_at_step = 0;      // the process ends on the read of this step
};

struct ProfileFiles {
  std::string id;
  std::string label;
  bool installed = false;
  bool runnable = true;
  std::string detail;
  std::uint64_t size_bytes = 0;
  int files = 3;
};

class ModelBackend {
 public:
  // The process's one instance, made from the scenario on first use.
  static ModelBackend& of(const Standin& standin);

  explicit ModelBackend(const Json& model, const Json& device, const Json& gpus);

  // GET /model/status: the body, or the scenario's failure status. Each
  // read moves a running load one step on.
  std::pair<int, Json> read_status();
  Json health_fields();

  std::pair<int, Json> select(const std::string& profile);
  std::pair<int, Json> load(const std::string& profile);

  std::pair<int, Json> start_download(const std::vector<std::string>& profiles, bool force);
  // GET /model/download/progress: each read moves the download one step on.
  std::pair<int, Json> read_download_progress();

  Json device();
  Json gpus();
  std::pair<int, Json> switch_device(const std::string& target, const std::string& index);

 private:
  struct Download {
    std::vector<std::string> profiles;
    DownloadPlan plan;
    int step = 0;  // progress reads done
    std::string status;
    std::string error;
  };

  ProfileFiles* profile(const std::string& id);
  Json status_body() const;
  Json download_record() const;
  std::string download_label() const;
  void advance_load();
  void advance_download();
  void settle_load(const LoadAnswer& answer);

  std::mutex mutex_;
  std::vector<ProfileFiles> profiles_;
  std::string active_profile_;
  std::optional<std::string> loaded_profile_;
  std::string ggml_backend_;
  std::string last_model_error_;
  int status_http_ = 200;
  // a load in the background: the reads left and how it ends
  std::optional<std::pair<int, LoadAnswer>> pending_load_;
  std::deque<LoadAnswer> load_answers_;
  std::deque<DownloadPlan> download_plans_;
  std::optional<Download> download_;
  // steps already received of a download that did not finish, by profile set
  std::map<std::string, int> received_steps_;
  Json device_;
  Json gpu_list_;
  Json selected_cuda_index_;
  int switch_status_ = 200;
  std::string switch_detail_;
};

}  // namespace standin
