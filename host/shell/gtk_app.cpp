// The shell over GTK 3 and WebKitGTK 4.1. Every toolkit call happens on the
// main thread; work from other threads is moved there with
// on_main_loop.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include "shell/bridge_router.h"
#include "shell/bridge_script.h"
#include "shell/download_rules.h"
#include "shell/exit_guard.h"
#include "shell/gtk_downloads.h"
#include "shell/gtk_file_requests.h"
#include "shell/gtk_main_loop.h"
#include "shell/gtk_script_dialogs.h"
#include "shell/media_permission.h"
#include "shell/shell.h"

namespace morvane::shell {

namespace {

// What callbacks share with the application. GtkApp owns it; work that may run late holds a weak
// pointer and gives up when the shell is gone. The two widget pointers are null before
// create_window and again after on_destroy, so they are tested before use.
struct ShellCore {
  ShellConfig config;
  std::unique_ptr<BridgeRouter> router;
  GtkWidget* window = nullptr;      // main thread only
  WebKitWebView* webview = nullptr;  // main thread only
  // The geometry of the last configure event, kept so that on_configure can tell a resize from a
  // move.
  int last_width = 0, last_height = 0, last_x = 0, last_y = 0;
};

// Carries events from the host to the page. The payload is serialised on the calling thread, and
// the rest waits for the main loop, so emit returns before the page has seen anything.
class PageEvents final : public EventSink {
 public:
  // Needed before the first emit has any effect: with no core attached, the lock fails and the
  // event is dropped.
  void attach(std::weak_ptr<ShellCore> core) { core_ = std::move(core); }

  void emit(std::string_view event, const Json& payload) override {
    std::string name(event);
    // Invalid UTF-8 in the payload becomes replacement characters; the default error handler would
    // throw here.
    std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Owns copies of both strings, because the caller's views may be gone when this runs.
    on_main_loop([core = core_, name = std::move(name), text = std::move(text)] {
      auto shell = core.lock();
      if (!shell || shell->webview == nullptr) return;
      // The handlers are looked up at delivery, not at emit, so a page load in between that clears
      // the subscriptions also silences events still queued for the old page.
      for (std::int64_t handler : shell->router->subscriptions().handlers(name)) {
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        // Numbers in JavaScript are doubles, so an id arrives exactly as long as it stays within
        // 2^53.
        g_variant_dict_insert_value(&arguments, "handler",
                                    g_variant_new_double(static_cast<double>(handler)));
        // The JSON travels as a string argument instead of being pasted into the script, so quotes
        // or line breaks in it need no escaping.
        g_variant_dict_insert_value(&arguments, "payload", g_variant_new_string(text.c_str()));
        webkit_web_view_call_async_javascript_function(
            shell->webview, "window.__MORVANE_BRIDGE__.deliver(handler, payload);", -1,
            g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  }

 private:
  std::weak_ptr<ShellCore> core_;
};

class GtkApp final : public App {
 public:
  // Wires the parts together without touching the toolkit: the window comes later, in run. The
  // events object is made before the application handle that takes it, and is attached once the
  // core is complete.
  GtkApp(ShellConfig config, std::shared_ptr<StateRegistry> states, CommandHandler commands,
         SetupStep setup, WindowEventHandler window_handler)
      : core_(std::make_shared<ShellCore>()),
        events_(std::make_shared<PageEvents>()),
        app_(std::move(states), events_),
        setup_(std::move(setup)),
        window_handler_(std::move(window_handler)) {
    core_->config = std::move(config);
    // One token for the whole run. The router gets it here and the page gets it through the script
    // in create_content_manager, so it must exist before either is built.
    token_ = new_bridge_token();
    core_->router = std::make_unique<BridgeRouter>(
        SenderCheck{token_, core_->config.trusted_origins}, core_->config.permissions,
        core_->config.app_version, std::move(commands));
    events_->attach(core_);
  }

  // The whole life of the application: signals, exit guard, setup, window, Ready, main loop, Exit.
  // It returns once on_destroy or a signal has stopped the loop.
  int run(RunEventHandler on_run_event) override {
    run_handler_ = std::move(on_run_event);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      // GLib calls on_signal from the main loop, not inside the signal handler, so it may use GTK.
      // A signal that comes during setup waits until the loop runs.
      g_unix_signal_add(signal_number, &GtkApp::on_signal, this);
    }
    guard_abnormal_exits([this] { exit_once(); });
    // Setup runs before the page is loaded, so no command from the page can arrive while it is
    // still at work.
    if (setup_) {
      Status status = setup_(app_);
      if (!status) fatal("error while setting up the application: " + status.error());
    }
    create_window();
    run_event(RunEvent::Ready);
    gtk_main();
    exit_once();
    return 0;
  }

 private:
  // The exit event, whether the main loop ended or the process is being
  // torn out of it.
  void exit_once() {
    // The exchange returns the old value, so only the first caller runs the event. This gives the
    // exit guard a step that does nothing the second time, even if two threads get here together.
    if (!exited_.exchange(true)) run_event(RunEvent::Exit);
  }

  void run_event(RunEvent event) {
    if (run_handler_) run_handler_(app_, event);
  }

  void window_event(WindowEvent event) {
    if (window_handler_) window_handler_(Window{core_->config.window.label, app_}, event);
  }

  // Builds the context that the web view lives in. With an empty data folder nothing is kept on
  // disk; otherwise the cache goes in a subfolder, so a folder /tmp/m gives /tmp/m/cache.
  WebKitWebContext* create_context() {
    const auto& folder = core_->config.website_data_dir;
    const std::string data_dir = folder.string();
    const std::string cache_dir = (folder / "cache").string();
    WebKitWebsiteDataManager* data =
        folder.empty() ? webkit_website_data_manager_new_ephemeral()
                       : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                         "base-cache-directory",
                                                         cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Registered before the view exists, since the start page may already use this scheme.
    webkit_web_context_register_uri_scheme(context, "morvane", &GtkApp::on_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure scheme counts as a secure context, which the browser's capture functions require.
    // The next call lets CORS requests reach the scheme as well.
    webkit_security_manager_register_uri_scheme_as_secure(security, "morvane");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "morvane");
    // The window does not exist yet, so the callback looks it up each time a dialog opens. Once it
    // is destroyed the answer is null, which GTK takes as a dialog without a parent.
    watch_downloads(context, [core = std::weak_ptr<ShellCore>(core_)]() -> GtkWindow* {
      auto shell = core.lock();
      return shell && shell->window != nullptr ? GTK_WINDOW(shell->window) : nullptr;
    });
    return context;
  }

  WebKitUserContentManager* create_content_manager() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string source = bridge_script(token_);
    // Injected at document start, so the bridge is there before the page's own scripts run, and in
    // the top frame only, so embedded frames do not receive the token.
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    const std::string channel(kBridgeChannel);
    const std::string signal = "script-message-with-reply-received::" + channel;
    // Connected before the channel is registered, so no message can arrive without a listener. The
    // part after :: limits the signal to this channel.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkApp::on_bridge_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content,
                                                                            channel.c_str(),
                                                                            nullptr);
    return content;
  }

  // Builds the window and the view, connects the handlers and only then loads the page, so that no
  // early signal is missed.
  void create_window() {
    const WindowSettings& settings = core_->config.window;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    if (settings.centered) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    set_icon(window, settings);

    WebKitWebContext* context = create_context();
    WebKitUserContentManager* content = create_content_manager();
    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(web_settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);
    // A script's click on a link that opens a new browsing context must
    // reach the policy below: a download link to the backend is one.
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, TRUE);
    // The voice recorder; each request still goes through on_permission_request.
    webkit_settings_set_enable_media_stream(web_settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(web_settings, core_->config.mock_capture_devices);
    // The context and the content manager can be set only while the view is being constructed,
    // hence g_object_new with properties.
    auto* webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "user-content-manager", content, "settings",
                                                 web_settings, nullptr));
    // The view holds its own references to these three, so ours are dropped.
    g_object_unref(web_settings);
    g_object_unref(content);
    g_object_unref(context);

    g_signal_connect(webview, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), this);
    g_signal_connect(webview, "load-changed", G_CALLBACK(&GtkApp::on_load_changed), this);
    g_signal_connect(webview, "permission-request", G_CALLBACK(&GtkApp::on_permission_request), this);
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(&GtkApp::on_web_process_terminated), this);
    answer_script_dialogs(webview, GTK_WINDOW(window));
    answer_file_requests(webview, GTK_WINDOW(window));
    g_signal_connect(window, "delete-event", G_CALLBACK(&GtkApp::on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(&GtkApp::on_destroy), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(&GtkApp::on_configure), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(&GtkApp::on_focus), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(&GtkApp::on_focus), this);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));
    // Stored before the load starts: bridge messages, events and download dialogs all find the
    // window and the view through the core.
    core_->window = window;
    core_->webview = webview;
    webkit_web_view_load_uri(webview, core_->config.start_url.c_str());
    gtk_widget_show_all(window);
  }

  static void set_icon(GtkWidget* window, const WindowSettings& settings) {
    // Four bytes per pixel, RGBA: a 32 pixel icon needs 32 * 32 * 4 = 4096 bytes.
    const size_t expected = static_cast<size_t>(settings.icon_size) * settings.icon_size * 4;
    // Size 0 with no pixels would pass the length test, since 0 equals 0, so it is ruled out
    // separately. A mismatch leaves the window without an icon of its own.
    if (settings.icon_size <= 0 || settings.icon_rgba.size() != expected) return;
    // The pixbuf does not copy the pixels. They belong to the settings in the core, which must
    // neither change nor go away while the icon is in use. Rows are packed, so the stride is four
    // times the width.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(settings.icon_rgba.data(), GDK_COLORSPACE_RGB,
                                               TRUE, 8, settings.icon_size, settings.icon_size,
                                               settings.icon_size * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
  }

  // A page reloaded or navigated loses its callbacks, so its subscriptions
  // go too.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Done at the start of the load, before the new page can subscribe; clearing at the end would
    // throw away the new page's handlers.
    if (event == WEBKIT_LOAD_STARTED) static_cast<GtkApp*>(self)->core_->router->subscriptions().clear();
  }

  // A web process that crashed or ran out of memory leaves an empty window;
  // the interface restores what it had stored when it loads again.
  static void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    // The program asked for this end itself, so it is not a crash to recover from.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* self = static_cast<GtkApp*>(data);
    // Goes to the start address, not to the page that was open. The event below follows the
    // request to load, not its completion.
    webkit_web_view_load_uri(webview, self->core_->config.start_url.c_str());
    self->window_event(WindowEvent::PageReloaded);
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    std::string text;
    // Any other type leaves the text empty, which parse_bridge_message refuses as malformed.
    if (jsc_value_is_string(value)) {
      char* raw = jsc_value_to_string(value);
      text = raw;
      g_free(raw);
    }
    JSCContext* context = jsc_value_get_context(value);
    // The answer may come long after this function has returned, so the context and the reply are
    // kept alive until it is delivered. The router must therefore call deliver exactly once:
    // without a call both references leak and the page's promise stays open, and a second call
    // would release them twice.
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    auto deliver = [context, reply](std::string envelope) {
      // A command may finish on another thread, while JavaScript values may be touched only on the
      // main one.
      on_main_loop([context, reply, envelope = std::move(envelope)] {
        JSCValue* answer = jsc_value_new_string(context, envelope.c_str());
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    };
    // The sender's address is read now, when the message arrives, because the view may have moved
    // on by the time a command ends. A null address becomes empty text.
    const char* uri = self->core_->webview ? webkit_web_view_get_uri(self->core_->webview) : "";
    self->core_->router->handle(text, uri ? uri : "", self->core_->config.window.label,
                                self->app_, std::move(deliver));
    // Tells WebKit that the message is taken and that the reply may follow later.
    return TRUE;
  }

  // Decides whether the view itself may go to an address. about: pages pass, and everything else
  // must belong to a trusted origin.
  static bool navigation_allowed(const SenderCheck& check, const char* uri) {
    if (uri == nullptr) return false;
    std::string_view target(uri);
    if (target.rfind("about:", 0) == 0) return true;
    if (target.rfind("blob:", 0) == 0) target.remove_prefix(5);
    return check.trusted_page(target);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // A response decision is a different type, and the cast below would be wrong for it. FALSE
    // leaves it to WebKit's default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only the origin list is used here, so the token stays empty.
    SenderCheck origins{"", self->core_->config.trusted_origins};
    // The type is tested as well, so a request for a new window goes on to the code below even
    // when its address is trusted.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && navigation_allowed(origins, uri)) return FALSE;
    // The page never leaves its origin and opens no window; a link to the
    // backend's files is saved instead.
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    // Only a clicked link counts. The same backend address reached by a redirect or by setting the
    // location is ignored.
    if (link && uri != nullptr && is_backend_download_link(uri)) {
      // Turns the navigation into a download, which then reaches the handlers set up by
      // watch_downloads.
      webkit_policy_decision_download(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  // Capture requests are answered here, without a prompt of our own: the
  // page itself asks the user first. Other requests keep WebKit's default,
  // which refuses them.
  static gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                                        gpointer data) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    auto* self = static_cast<GtkApp*>(data);
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const CaptureRequest asked{webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                               webkit_user_media_permission_is_for_video_device(media) != FALSE,
                               webkit_user_media_permission_is_for_display_device(media) != FALSE};
    const char* uri = webkit_web_view_get_uri(webview);
    const SenderCheck origins{"", self->core_->config.trusted_origins};
    if (capture_allowed(origins, uri ? uri : "", asked)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    if (uri.rfind("morvane://localhost/", 0) != 0 || !self->core_->config.assets) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      // WebKit copies the error, so ours is freed here.
      g_error_free(error);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    AssetResponse asset = self->core_->config.assets->serve(path ? path : "/");
    // The stream takes the answer's own buffer: no copy on the way to the page.
    const gsize size = asset.body.size();
    // From here the buffer belongs to the GBytes, which frees it with delete[] when the last
    // reader is done. The size is read first, while the body still owns the buffer.
    char* body = asset.body.release();
    GBytes* bytes = g_bytes_new_with_free_func(
        body, size, [](gpointer data) { delete[] static_cast<char*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
    for (const auto& [name, value] : asset.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The response takes over the headers, so they are not released here, unlike the response
    // itself.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkApp*>(data)->window_event(WindowEvent::CloseRequested);
    // FALSE lets GTK go on to destroy the window, so a handler of CloseRequested is told of the
    // close but cannot stop it.
    return FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    // The pointers are cleared before any handler runs, so an event emitted from one does not
    // reach a view that is being destroyed. Stopping the loop comes last and lets run go on to the
    // Exit event.
    self->core_->webview = nullptr;
    self->core_->window = nullptr;
    self->window_event(WindowEvent::Destroyed);
    self->run_event(RunEvent::ExitRequested);
    gtk_main_quit();
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* core = static_cast<GtkApp*>(data)->core_.get();
    const bool resized = event->width != core->last_width || event->height != core->last_height;
    const bool moved = event->x != core->last_x || event->y != core->last_y;
    // The new values are stored before the handlers are called. GTK sends one event for both kinds
    // of change: going from 800x600 at 0,0 to 900x600 at 0,0 reports Resized only.
    core->last_width = event->width;
    core->last_height = event->height;
    core->last_x = event->x;
    core->last_y = event->y;
    if (resized) static_cast<GtkApp*>(data)->window_event(WindowEvent::Resized);
    if (moved) static_cast<GtkApp*>(data)->window_event(WindowEvent::Moved);
    return FALSE;
  }

  static gboolean on_focus(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkApp*>(data)->window_event(WindowEvent::Focused);
    return FALSE;
  }

  // Without a window manager a signal is the only way to close the window
  // from outside, so it counts as the user closing it.
  static gboolean on_signal(gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (self->core_->window != nullptr) {
      // Takes the same path as the close button, through on_delete and on_destroy, so the handlers
      // see the usual events.
      gtk_window_close(GTK_WINDOW(self->core_->window));
    } else {
      gtk_main_quit();
    }
    // Keeps the signal source installed, so a later signal is handled as well.
    return G_SOURCE_CONTINUE;
  }

  std::shared_ptr<ShellCore> core_;
  std::shared_ptr<PageEvents> events_;
  AppHandle app_;
  std::string token_;
  SetupStep setup_;
  WindowEventHandler window_handler_;
  RunEventHandler run_handler_;
  std::atomic<bool> exited_{false};
};

}  // namespace

Builder::Builder() : states_(std::make_shared<StateRegistry>()) {}

// The setters only store their argument and return the builder for chaining; a second call
// replaces the first.
Builder& Builder::invoke_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_handler_ = std::move(handler);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(ShellConfig config) {
  // Unlike gtk_init, this returns false instead of ending the process when there is no display, so
  // the caller can report the error.
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("cannot open a display: is DISPLAY set?");
  }
  // The handlers are moved out, so a builder serves one successful build. The state registry is
  // shared instead, and the application sees what was put in it before.
  std::unique_ptr<App> app = std::make_unique<GtkApp>(std::move(config), states_,
                                                      std::move(command_handler_),
                                                      std::move(setup_),
                                                      std::move(window_handler_));
  return app;
}

}  // namespace morvane::shell
