// A window host for unit tests of start-up: records what start-up asks of it, and fails on request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/window_host.h"

namespace halvex::app::testing {

class FakeWebView final : public host::WebView {
 public:
  FakeWebView(std::string label, std::string windowLabel)
      : label_(std::move(label)), windowLabel_(std::move(windowLabel)) {}
  const std::string& label() const override { return label_; }
  const std::string& windowLabel() const override { return windowLabel_; }
  std::string url() const override { return ""; }
  void evaluateScript(std::string) override {}
  void reload() override {}

 private:
  std::string label_;
  std::string windowLabel_;
};

class FakeWindow final : public host::Window {
 public:
  // The web view's label differs from the window's, so that code which takes one for the other fails.
  explicit FakeWindow(const std::string& label) : label_(label), webView_(label + "-content", label) {}
  const std::string& label() const override { return label_; }
  host::WebView& webView() override { return webView_; }
  void close() override {}

 private:
  std::string label_;
  FakeWebView webView_;
};

class FakeLoop final : public host::EventLoop {
 public:
  void post(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
  void exit(int) override {}
  bool onMainThread() const override { return std::this_thread::get_id() == mainThread; }

  std::vector<std::function<void()>> posted;
  std::thread::id mainThread = std::this_thread::get_id();
};

class FakeHost final : public host::Host {
 public:
  host::EventLoop& loop() override { return loop_; }

  Result<void> installMenu(const host::MenuBar& menu) override {
    events.emplace_back("installMenu");
    installedMenu = menu;
    return {};
  }

  int run(std::function<void()> onReady) override {
    events.emplace_back("run");
    onReady();
    events.emplace_back("ready done");
    return exitStatus;
  }

  Result<host::Window*> createMainWindow(host::MainWindowParams params) override {
    events.emplace_back("createMainWindow");
    if (windowError) return fail(*windowError);
    specs.push_back(std::move(params));
    window_ = std::make_unique<FakeWindow>(specs.back().window.label);
    return static_cast<host::Window*>(window_.get());
  }

  host::Window* mainWindow() override { return window_.get(); }

  void presentMainWindow(const std::string& activationToken) override {
    presentedWith.push_back(activationToken);
  }

  // What start-up asked for, in order: "installMenu", "run", "createMainWindow", "ready done".
  std::vector<std::string> events;
  std::optional<host::MenuBar> installedMenu;
  std::vector<host::MainWindowParams> specs;
  // The activation token of every presentMainWindow() call, in order.
  std::vector<std::string> presentedWith;
  std::optional<std::string> windowError;  // createMainWindow fails with this text when set
  int exitStatus = 0;

 private:
  FakeLoop loop_;
  std::unique_ptr<FakeWindow> window_;
};

}  // namespace halvex::app::testing
