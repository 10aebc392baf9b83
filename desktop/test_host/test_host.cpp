#include "desktop/test_host/test_host.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <random>

#include "desktop/app/commands.h"
#include "desktop/app/config.h"
#include "desktop/app/setup.h"
#include "desktop/app/toggle_hotkey.h"
#include "desktop/commands/testing/unreachable_server.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/framework/app_exit.h"
#include "desktop/framework/bridge.h"
#include "desktop/framework/dialogs.h"
#include "desktop/framework/status_bar.h"
#include "desktop/framework/page_origin.h"
#include "desktop/framework/page_server.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop::test_host {

namespace {

constexpr const char* kTokenHeader = "X-Test-Host-Token";
constexpr const char* kJson = "application/json";

// Start-up on the in-memory platform: the toggle hotkey is registered with
// the in-memory desktop, which reports it and the sounds played, and the
// server settings (a test peer's, when given) are reported there.
class FakeStartup final : public StartupServices {
 public:
  FakeStartup(FakePlatform& platform, std::optional<PeerSettings> peer, std::shared_ptr<MemoryHotkeyBackend> hotkeys)
      : platform_(platform), peer_(std::move(peer)), hotkeys_(std::move(hotkeys)) {}
  StepResult load_toggle_shortcut(App& app) override {
    hotkeys_->on_change([this](const std::vector<std::string>& registered) {
      platform_.set_hotkey(registered.empty() ? std::nullopt : std::optional<std::string>(registered.front()));
    });
    auto shortcut = ToggleShortcut::load(app, hotkeys_);
    if (!shortcut.ok()) return fail(shortcut.error());
    app.state().manage(*shortcut);
    return {};
  }
  // Sounds are kept in the in-memory desktop's report, never played.
  std::shared_ptr<SoundPlayer> sound_player() override {
    return std::make_shared<MemorySoundPlayer>([this](const std::string& event) { platform_.play_sound(event); });
  }
  // The threads started once start-up is over are the sign-in links' (the
  // sync loop's and the event stream's start during it): the fake platform
  // counts each from the moment it is asked for until its body is gone (run,
  // or never run when the thread could not start).
  void start_thread(std::function<void()> body) override {
    if (!started_up_) return StartupServices::start_thread(std::move(body));
    struct Counted {
      explicit Counted(FakePlatform& platform) : platform(platform) { platform.link_thread_began(); }
      ~Counted() { platform.link_thread_ended(); }
      FakePlatform& platform;
    };
    // Members go in reverse order: the count ends before the body (and the
    // place it holds among the link threads) is gone, so the count never
    // runs ahead of the places.
    struct CountedBody {
      std::function<void()> body;
      std::shared_ptr<Counted> counted;
      void operator()() const { body(); }
    };
    StartupServices::start_thread(CountedBody{std::move(body), std::make_shared<Counted>(platform_)});
  }
  void started_up() { started_up_ = true; }
  // Opening at login in memory: the user's autostart folder is left alone.
  std::shared_ptr<LoginItems> login_items(App&) override { return std::make_shared<MemoryLoginItems>(); }
  Endpoints endpoints(const std::string& version) override {
    Endpoints endpoints = StartupServices::endpoints(version);
    if (peer_) {
      endpoints.api = peer_->base;
      endpoints.identity = peer_->base;
      endpoints.ca_file = peer_->ca_file;
    }
    return endpoints;
  }
  // The real server client against the peer; without one, no request ever
  // leaves the host.
  Expected<std::shared_ptr<const sync::Server>, std::string> make_server(const Endpoints& endpoints) override {
    platform_.set_server({{"api", endpoints.api},
                          {"identity", endpoints.identity},
                          {"userAgent", endpoints.user_agent},
                          {"caFile", endpoints.ca_file}});
    if (!peer_) return std::shared_ptr<const sync::Server>(std::make_shared<testing::UnreachableServer>());
    return StartupServices::make_server(endpoints);
  }

  // Usage events go to the peer, trusting its CA, and nowhere without one.
  usage::StartOptions usage_options(const std::string& version) override {
    usage::StartOptions options = StartupServices::usage_options(version);
    if (peer_) {
      options.base_url = peer_->base;
      options.ca_file = peer_->ca_file;
    } else {
      options.make_sender = [](const usage::PostOptions&, usage::SharingSwitch) -> Expected<std::shared_ptr<usage::Sender>, std::string> {
        return fail(std::string("no usage endpoint"));
      };
    }
    return options;
  }

 private:
  FakePlatform& platform_;
  std::optional<PeerSettings> peer_;
  std::shared_ptr<MemoryHotkeyBackend> hotkeys_;
  std::atomic<bool> started_up_ = false;
};

void answer_json(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJson);
}

void answer_error(httplib::Response& res, int status, const std::string& text) {
  answer_json(res, status, nlohmann::json({{"err", text}}).dump());
}

// Events that a request emitted are in the log before it is answered: the
// log's length lets a relay deliver them to the pages before the answer.
void count_events(httplib::Response& res, EventLog& events) {
  res.set_header("X-Test-Host-Events", std::to_string(events.size()));
}

bool is_pixel(const nlohmann::json& value, int64_t low, int64_t high) {
  return value.is_number_integer() && value.get<int64_t>() >= low && value.get<int64_t>() <= high;
}

// {x, y} as a physical point, or both null as none; false when malformed.
bool read_point(const nlohmann::json& body, std::optional<PhysicalPoint>& point) {
  if (!body.contains("x") || !body.contains("y")) return false;
  if (body["x"].is_null() && body["y"].is_null()) {
    point.reset();
    return true;
  }
  constexpr int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
  if (!is_pixel(body["x"], low, high) || !is_pixel(body["y"], low, high)) return false;
  point = PhysicalPoint{body["x"].get<int32_t>(), body["y"].get<int32_t>()};
  return true;
}

std::optional<PhysicalRect> read_rect(const nlohmann::json& rect) {
  std::optional<PhysicalPoint> at;
  if (!rect.is_object() || !read_point(rect, at) || !at || !rect.contains("width") || !rect.contains("height") ||
      !is_pixel(rect["width"], 1, std::numeric_limits<uint32_t>::max()) ||
      !is_pixel(rect["height"], 1, std::numeric_limits<uint32_t>::max()))
    return std::nullopt;
  return PhysicalRect{*at, {rect["width"].get<uint32_t>(), rect["height"].get<uint32_t>()}};
}

std::optional<std::vector<Monitor>> read_monitors(const nlohmann::json& body) {
  if (body.is_discarded() || !body.is_array()) return std::nullopt;
  std::vector<Monitor> monitors;
  for (const nlohmann::json& entry : body) {
    if (!entry.is_object() || !entry.contains("frame")) return std::nullopt;
    Monitor monitor;
    if (entry.contains("name") && !entry["name"].is_null()) {
      if (!entry["name"].is_string()) return std::nullopt;
      monitor.name = entry["name"].get<std::string>();
    }
    auto frame = read_rect(entry["frame"]);
    auto area = entry.contains("workArea") ? read_rect(entry["workArea"]) : frame;
    if (!frame || !area) return std::nullopt;
    monitor.frame = *frame;
    monitor.work_area = *area;
    if (entry.contains("scale")) {
      if (!entry["scale"].is_number() || !(entry["scale"].get<double>() > 0)) return std::nullopt;
      monitor.scale = entry["scale"].get<double>();
    }
    monitors.push_back(std::move(monitor));
  }
  return monitors;
}

}  // namespace

std::string random_token() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    unsigned value = device();
    for (int j = 0; j < 8; ++j, value >>= 4) token.push_back(kHex[value & 0xF]);
  }
  return token;
}

Expected<std::optional<PeerSettings>, std::string> peer_settings(const std::optional<std::string>& base,
                                                                  const std::optional<std::string>& ca_file) {
  if (!base && !ca_file) return std::optional<PeerSettings>();
  if (!base || !ca_file) return fail(std::string("--peer and --ca-file go together"));
  // The peer is local and https only, like every server the app talks to.
  if (!base->starts_with("https://127.0.0.1:") && !base->starts_with("https://localhost:")) {
    return fail(std::string("--peer must be an https address on this machine"));
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(*ca_file, error)) return fail(std::string("--ca-file is not a file"));
  return std::optional<PeerSettings>(PeerSettings{*base, std::filesystem::absolute(*ca_file).string()});
}

TestHost::TestHost(const std::filesystem::path& data_dir, std::optional<PeerSettings> peer, bool secret_service)
    : data_dir_(std::filesystem::absolute(data_dir).lexically_normal()),
      peer_(std::move(peer)),
      secret_service_(secret_service),
      token_(random_token()),
      main_thread_([this] {
        {
          std::lock_guard hold(wake_mutex_);
          woken_ = true;
        }
        wake_.notify_all();
      }),
      commands_(build_command_table()),
      server_(std::make_unique<httplib::Server>()) {
  // The data directory is XDG_DATA_HOME/<identifier>: here exactly DIR.
  std::filesystem::path dir = data_dir_;
  if (!dir.has_filename()) dir = dir.parent_path();
  const std::string parent = dir.parent_path().string();
  app_ = std::make_unique<App>(App::Parts{
      main_thread_, workers_, events_, windows_,
      [parent](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "XDG_DATA_HOME") return parent;
        return std::nullopt;
      },
      dir.filename().string(), clock_, timers_});
}

TestHost::~TestHost() {
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

Expected<std::string, std::string> TestHost::start() {
  // One screen, as under Xvfb: the monitor the panel is placed on.
  const PhysicalRect screen{{0, 0}, {1280, 800}};
  windows_.set_monitors({Monitor{"screen", screen, screen, 1.0}});
  // As the framework does before start-up: the configuration's window.
  auto created = windows_.create_window(build_app_config().main_window);
  if (!created.ok()) return fail(created.error());
  // The in-memory platform in place of GTK's status bar, dialogs and exit.
  manage_status_bar(*app_, status_bar_);
  manage_dialogs(*app_, dialogs_);
  manage_app_exit(*app_, app_exit_);
  manage_notifier(*app_, notifier_);
  links_ = std::make_unique<DeepLinks>(std::nullopt);
  SetupOptions options;
  options.list_opener = secret_service_ ? default_list_opener() : memory_list_opener();
  auto startup = std::make_shared<FakeStartup>(platform_, peer_, hotkeys_);
  options.services = startup;
  options.version = build_app_config().version_text;  // what the app announces
  auto ready = setup_app(*app_, *links_, options);
  if (!ready.ok()) return fail("Failed to setup app: " + ready.error());
  startup->started_up();

  route();
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(std::string("could not bind 127.0.0.1"));
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  return "http://127.0.0.1:" + std::to_string(port);
}

void TestHost::run() {
  for (;;) {
    {
      std::unique_lock hold(wake_mutex_);
      auto until = clock_->now() + std::chrono::milliseconds(100);
      if (auto due = timers_->next_due()) until = std::min(until, *due);
      wake_.wait_until(hold, until, [this] { return woken_ || stopping_; });
      if (stopping_) return;
      woken_ = false;
    }
    main_thread_.drain();
    timers_->run_due();
  }
}

void TestHost::stop() {
  {
    std::lock_guard hold(wake_mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void TestHost::on_main(std::function<void()> task) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  main_thread_.post([task = std::move(task), done] {
    task();
    done->set_value();
  });
  finished.wait();
}

std::string TestHost::store_fake_account(const nlohmann::json& email, const nlohmann::json& list_email) {
  auto account_of = [](const nlohmann::json& address) {
    // The server's subject for an address: stable, so that a list account
    // and a session of one address agree.
    return "fake-" + address.get<std::string>();
  };
  {
    auto guard = require_lists(*app_).list->lock();
    if (!guard.ok()) return "the list lock is poisoned";
    store::Store& store = (*guard)->store();
    std::optional<model::Session> session;
    if (email.is_string()) {
      session = model::Session{account_of(email), email.get<std::string>(), "fake-access-token",
                               Timestamp::max(), "fake-refresh-token"};
    }
    if (auto written = store.set_session_record(session); !written.ok()) return written.error().message();
    std::optional<model::ListAccount> list_account;
    if (list_email.is_string()) list_account = model::ListAccount{account_of(list_email), list_email.get<std::string>()};
    if (auto written = store.set_list_account(list_account); !written.ok()) return written.error().message();
  }
  app_->events().emit("account-changed", nullptr);
  return {};
}

void TestHost::route() {
  httplib::Server& server = *server_;
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value(kTokenHeader) == token_) return httplib::Server::HandlerResponse::Unhandled;
    answer_error(res, 403, "forbidden");
    return httplib::Server::HandlerResponse::Handled;
  });

  // Bodies are read as the bridge reads a page's message (one reader, at any
  // depth, without recursion).
  server.Post("/invoke", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = PageMessage::read(req.body);
    if (!body.ok()) return answer_error(res, 400, body.error());
    auto command = body->string("command");
    if (!command.ok()) return answer_error(res, 400, command.error());
    if (!*command) return answer_error(res, 400, "the body must be {\"window\", \"command\", \"args\"}");
    auto args = body->arguments("args");
    if (!args.ok()) return answer_error(res, 400, "args must be an object");
    auto window = body->string("window");
    if (!window.ok()) return answer_error(res, 400, "window must be a label");

    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answered = answer->get_future();
    Reply reply([answer](bool ok, std::string json) {
      answer->set_value(std::string(ok ? "{\"ok\":" : "{\"err\":") + json + "}");
    });
    Call call{std::move(**command), nlohmann::json::object(), window->value_or("main"), reply,
              std::move(args).value()};
    main_thread_.post([this, call = std::move(call)]() mutable {
      dispatch_call(*app_, [this](App& app, Call& c) { return commands_.invoke(app, c); }, std::move(call));
    });
    const std::string reply_text = answered.get();
    count_events(res, events_);
    answer_json(res, 200, reply_text);
  });

  server.Post("/emit", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = PageMessage::read(req.body);
    if (!body.ok()) return answer_error(res, 400, body.error());
    auto event = body->string("event");
    if (!event.ok()) return answer_error(res, 400, event.error());
    if (!*event) return answer_error(res, 400, "the body must be {\"window\", \"event\", \"payload\"}");
    const std::string name = **event;
    if (name != kPageEvent) return answer_json(res, 200, nlohmann::json({{"err", "event " + name + " cannot be sent by a page"}}).dump());
    auto payload = body->value("payload");
    if (!payload.ok()) return answer_error(res, 400, payload.error());
    events_.emit_json(name, std::move(payload).value());
    count_events(res, events_);
    answer_json(res, 200, "{\"ok\":null}");
  });

  server.Get("/events", [this](const httplib::Request& req, httplib::Response& res) {
    // From now on, or from the first event with ?from=0.
    std::size_t next = req.has_param("from") ? std::stoul(req.get_param_value("from")) : events_.size();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [this, next](std::size_t, httplib::DataSink& sink) mutable {
      {
        std::lock_guard hold(wake_mutex_);
        if (stopping_) return false;
      }
      for (const std::string& line : events_.lines_from(next, std::chrono::milliseconds(200))) {
        if (!sink.write(line.data(), line.size())) return false;
        ++next;
      }
      return sink.is_writable();
    });
  });

  // Stands in for the parts of the host that send events by themselves (the
  // pointer, focus, wheel and nudge threads): any event of the host's own.
  server.Post("/fake/event", [this](const httplib::Request& req, httplib::Response& res) {
    // Ordered, so that the payload's keys keep the order they were sent in.
    nlohmann::ordered_json body = nlohmann::ordered_json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("event") || !body["event"].is_string())
      return answer_error(res, 400, "the body must be {\"event\", \"payload\"}");
    const std::string name = body["event"].get<std::string>();
    if (!is_host_event(name)) return answer_error(res, 400, "the host sends no event " + name);
    const nlohmann::ordered_json payload = body.contains("payload") ? body["payload"] : nlohmann::ordered_json();
    events_.emit_json(name, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    count_events(res, events_);
    answer_json(res, 200, "{\"ok\":null}");
  });

  // The pointer on the desktop, in physical pixels, or null: off every screen.
  server.Post("/fake/pointer", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    std::optional<PhysicalPoint> pointer;
    if (!body.is_discarded() && body.is_object() && read_point(body, pointer)) {
      // On the main thread, where a move wakes the resting pointer tick.
      on_main([&] { windows_.set_pointer(pointer); });
      return answer_json(res, 200, "{\"ok\":null}");
    }
    answer_error(res, 400, "the body must be {\"x\", \"y\"} in whole pixels, or {\"x\": null, \"y\": null}");
  });

  // A window moved by the user or the window manager, not by the program.
  server.Post("/fake/move", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    std::optional<PhysicalPoint> to;
    if (body.is_discarded() || !body.is_object() || !body.contains("window") || !body["window"].is_string() ||
        !read_point(body, to) || !to)
      return answer_error(res, 400, "the body must be {\"window\", \"x\", \"y\"} in whole pixels");
    WindowResult<void> moved;
    on_main([&] { moved = windows_.set_position(body["window"].get<std::string>(), *to); });
    if (!moved.ok()) return answer_error(res, 404, moved.error());
    answer_json(res, 200, "{\"ok\":null}");
  });

  // Replaces the monitors (a screen attached, detached or rearranged).
  server.Post("/fake/monitors", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    auto monitors = read_monitors(body);
    if (!monitors) return answer_error(res, 400, "the body must be [{name, frame, workArea, scale}] with "
                                                 "frames {x, y, width, height} in whole pixels");
    on_main([&] { windows_.set_monitors(*monitors); });
    answer_json(res, 200, "{\"ok\":null}");
  });

  server.Get("/fake", [this](const httplib::Request&, httplib::Response& res) {
    answer_json(res, 200, platform_.state().dump());
  });

  server.Post("/fake/menu", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("id") || !body["id"].is_string())
      return answer_error(res, 400, "the body must be {\"id\"}");
    bool clicked = false;
    on_main([&] { clicked = platform_.click_menu(body["id"].get<std::string>()); });
    if (!clicked) return answer_error(res, 404, "no enabled menu item has that id");
    answer_json(res, 200, "{\"ok\":null}");
  });

  server.Post("/fake/dialog", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("path") ||
        !(body["path"].is_string() || body["path"].is_null()))
      return answer_error(res, 400, "the body must be {\"path\": text or null}");
    std::optional<std::string> path;
    if (body["path"].is_string()) path = body["path"].get<std::string>();
    // The dialog service answers on a thread of its own.
    const bool answered = platform_.answer_dialog(path);
    if (!answered) return answer_error(res, 409, "no save dialog is open");
    answer_json(res, 200, "{\"ok\":null}");
  });

  // A stored account as sign-in would leave it, without a sign-in service:
  // `email` signs in (a session in the in-memory credential store; null signs
  // out) and `listEmail` names the account whose list this computer holds.
  server.Post("/fake/account", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    auto text_or_null = [&](const char* key) {
      return body.contains(key) && (body[key].is_string() || body[key].is_null());
    };
    if (body.is_discarded() || !body.is_object() || !text_or_null("email") || !text_or_null("listEmail"))
      return answer_error(res, 400, "the body must be {\"email\", \"listEmail\"}: texts or null");
    std::string stored;
    on_main([&] { stored = store_fake_account(body["email"], body["listEmail"]); });
    if (!stored.empty()) return answer_error(res, 500, stored);
    count_events(res, events_);
    answer_json(res, 200, "{\"ok\":null}");
  });

  // URLs opened while the app runs, delivered on the main thread as
  // GtkApplication's "open" delivers them.
  server.Post("/fake/open", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    const bool texts = !body.is_discarded() && body.is_object() && body.contains("urls") && body["urls"].is_array() &&
                       std::all_of(body["urls"].begin(), body["urls"].end(),
                                   [](const nlohmann::json& url) { return url.is_string(); });
    if (!texts) return answer_error(res, 400, "the body must be {\"urls\": [texts]}");
    const auto urls = body["urls"].get<std::vector<std::string>>();
    on_main([&] { links_->deliver(urls); });
    answer_json(res, 200, "{\"ok\":null}");
  });

  server.Post("/fake/hotkey", [this](const httplib::Request&, httplib::Response& res) {
    bool pressed = false;
    on_main([&] {
      if (!hotkeys_->registered().empty()) pressed = hotkeys_->press(hotkeys_->registered().front());
    });
    if (!pressed) return answer_error(res, 409, "no hotkey is registered");
    answer_json(res, 200, "{\"ok\":null}");
  });

  server.Get(R"(/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    static const PageServer pages(embedded_pages(), kSecurityPolicy);
    PageResponse page = pages.respond(std::string(kPageOrigin) + req.path);
    res.status = page.status;
    for (const auto& [name, value] : page.headers) res.set_header(name, value);
    res.set_content(page.body, page.content_type);
  });
}

}  // namespace tovlane::desktop::test_host
