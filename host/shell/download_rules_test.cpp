/*
 * Feeds fixed addresses, file names and status codes to the download rules and compares the
 * answers. The functions take plain values, so no window, server or real download is involved. One
 * test covers which links are saved, one the name offered in the save dialog, and one the messages
 * shown when a download is refused or fails.
 */
#include "shell/download_rules.h"

#include <gtest/gtest.h>

namespace morvane::shell {
namespace {

TEST(DownloadRules, OnlyLinksToALoopbackHostBecomeDownloads) {
  struct Case {
    const char* uri;
    bool download;
  };
  for (const Case& c : {Case{"http://127.0.0.1:8123/download/wav?file=outputs%2Ftemp_1.wav", true},
                        Case{"http://localhost:8000/download/mp3?file=a", true},
                        Case{"https://127.4.5.6/x", true},
                        Case{"http://[::1]:8000/x", true},
                        Case{"HTTP://LOCALHOST:9/x", true},
                        Case{"http://127.example.org/x", false},
                        Case{"http://localhost.example.org:8000/x", false},
                        Case{"http://user@127.0.0.1:8000/x", false},
                        Case{"https://example.org/download/wav", false},
                        Case{"morvane://localhost/index.html", false},
                        Case{"file:///etc/passwd", false},
                        Case{"blob:morvane://localhost/1234", false},
                        Case{"not a url", false}}) {
    EXPECT_EQ(is_backend_download_link(c.uri), c.download) << c.uri;
  }
}

TEST(DownloadRules, TheOfferedNameIsNeverAPath) {
  EXPECT_EQ(save_name_suggestion("morvane_output.wav"), "morvane_output.wav");
  EXPECT_EQ(save_name_suggestion("../../.bashrc"), ".bashrc");
  EXPECT_EQ(save_name_suggestion("/etc/cron.d/job"), "job");
  EXPECT_EQ(save_name_suggestion("..\\..\\evil.mp3"), "evil.mp3");
  // The newline and the byte 0x01 are dropped, not replaced.
  EXPECT_EQ(save_name_suggestion("a\nb\x01.wav"), "ab.wav");
  EXPECT_EQ(save_name_suggestion(""), "download");
  // Cutting at the last slash leaves "..", which names a folder, so the fallback applies as it
  // does for an empty rest.
  EXPECT_EQ(save_name_suggestion("x/.."), "download");
  EXPECT_EQ(save_name_suggestion("x/"), "download");
}

TEST(DownloadRules, AnHttpErrorIsRefusedWithAMessage) {
  EXPECT_EQ(refused_download_message("http://127.0.0.1:8/download/wav?file=x", 200), std::nullopt);
  EXPECT_EQ(refused_download_message("blob:morvane://localhost/1", 0), std::nullopt);
  // 399 is the last status let through.
  EXPECT_EQ(refused_download_message("http://127.0.0.1:8/download/wav?file=x", 399), std::nullopt);
  EXPECT_EQ(refused_download_message("http://127.0.0.1:8/download/wav?file=x", 404),
            "Nao foi possivel baixar 'http://127.0.0.1:8/download/wav?file=x': o servidor respondeu HTTP 404. "
            "Nenhum arquivo foi salvo.");
  EXPECT_EQ(failed_download_message("/tmp/a.wav", "Connection reset"), "Falha ao salvar '/tmp/a.wav': Connection reset");
}

}  // namespace
}  // namespace morvane::shell
