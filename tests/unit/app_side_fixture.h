// A main window without a display for the panel tests: the application
// record, a software renderer on a memory surface, the embedded fonts, and a
// private configuration folder for the settings the buttons save.
#pragma once

#include <memory>
#include <string>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "app/layout.h"
#include "app/state.h"
#include "app/work.h"
#include "draw/gpu.h"
#include "draw/text.h"
#include "i18n/i18n.h"
#include "soft_canvas.h"
#include "test_util.h"

namespace sidetest {

class AppSide : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<testutil::TempDir>();
        env_home_ = std::make_unique<testutil::ScopedEnv>("HOME", home_->path().c_str());
        env_conf_ = std::make_unique<testutil::ScopedEnv>("XDG_CONFIG_HOME", (*home_ / "conf").c_str());
        env_browser_ = std::make_unique<testutil::ScopedEnv>("HOKI_NO_BROWSER", "1");
        st_ = std::make_unique<app::State>();
        app::S = st_.get();
        app::V = st_->cur = &st_->main;
        if (!text::init()) GTEST_SKIP() << "fonts not available";
        language("en");
        resize(1000, 700);
    }

    void TearDown() override {
        app::stop_hasher();
        release();
        gpu::set_text_scale(1.f);
        language("en");
        app::S = nullptr;
        app::V = nullptr;
        st_.reset();
    }

    // A fresh window of w x h render pixels with the main window's layout unit.
    void resize(int w, int h) {
        release();
        ASSERT_TRUE(canvas_.open(w, h)) << SDL_GetError();
        app::View& v = st_->main;
        v.renderer = canvas_.renderer();
        v.ctx = canvas_.ctx();
        v.out_w = w;
        v.out_h = h;
        v.ui = app::layout::main_ui(static_cast<float>(w), static_cast<float>(h), 1.f);
        begin();
    }

    // What the run loop does at the start of a frame.
    void begin() {
        app::View& v = st_->main;
        gpu::begin_frame();
        v.buttons.clear();
    }

    static void language(const char* code) {
        i18n::set_language(code);
        text::set_language(code);
    }

    app::State& st() { return *st_; }

private:
    void release() {
        canvas_.close();
        if (st_) st_->main.renderer = nullptr, st_->main.ctx = nullptr;
    }

    std::unique_ptr<testutil::TempDir> home_;
    std::unique_ptr<testutil::ScopedEnv> env_home_, env_conf_, env_browser_;
    std::unique_ptr<app::State> st_;
    testutil::SoftCanvas canvas_;
};

}  // namespace sidetest
