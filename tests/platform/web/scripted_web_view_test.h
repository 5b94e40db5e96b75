#pragma once
// A web view on the scripted engine, for the tests of what the view does with its engine's reports.
#include <memory>

#include "platform/web/web_view.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/ui_test.h"

class ScriptedWebViewTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    auto owned = std::make_unique<testing_support::ScriptedEngine>();
    engine = owned.get();
    view = web::WebView::initWithFrame({{0, 0}, {320, 480}}, std::move(owned));
  }
  void TearDown() override {
    view.reset();
    UITest::TearDown();
  }

  testing_support::ScriptedEngine* engine = nullptr;
  std::shared_ptr<web::WebView> view;
};
