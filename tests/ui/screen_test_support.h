/*
 * Each override first appends an entry such as "A.Load" to a log owned by the test, so calls to
 * several screens line up in one sequence. Where a callback is set, it runs after that, so
 * whatever it causes is logged behind the call that caused it. Load, input and update callbacks
 * fire once; draw callbacks stay and run at each draw.
 */
#pragma once

// Fake screens that log every call the screen system makes, for the screen-walk tests.

#include <functional>
#include <string>
#include <vector>

#include "ui/screen_base.h"
#include "ui/screen_system.h"

namespace screentest {

class LoggingScreen : public ScreenBase {
public:
    LoggingScreen(ScreenSystem* system, std::vector<std::string>* log, std::string name)
        : ScreenBase(system), log_(log), name_(std::move(name)) {}
    // Writes through the log pointer, so the vector must outlive the screen.
    ~LoggingScreen() override { Note("delete"); }

    void Load() override {
        Note("Load");
        Hook(onLoad);
    }
    void OnLoaded() override {
        Note("OnLoaded");
        Hook(onLoaded);
        ScreenBase::OnLoaded();
    }
    void Unload() override { Note("Unload"); }
    void Input(CApplication*) override {
        Note("Input");
        Hook(onInput);
    }
    void Update() override {
        Note("Update");
        Hook(onUpdate);
    }
    void DrawUpper(RenderContext& context, int32_t) override {
        Note("DrawUpper");
        if (drawUpper) {
            drawUpper(context);
        }
    }
    void DrawLower(RenderContext& context) override {
        Note("DrawLower");
        if (drawLower) {
            drawLower(context);
        }
    }
    bool OnTop() override {
        Note("OnTop");
        return true;
    }

    // Runs once at the named call.
    std::function<void()> onLoad, onLoaded, onInput, onUpdate;
    std::function<void(RenderContext&)> drawUpper, drawLower;

    void Close(int32_t value) {
        result = value;
        alive = 0;
    }

private:
    void Note(const char* what) { log_->push_back(name_ + "." + what); }
    // The member is emptied before the call, so a running callback can set the same hook again for
    // the next call without destroying itself.
    static void Hook(std::function<void()>& hook) {
        if (hook) {
            auto once = std::move(hook);
            hook = nullptr;
            once();
        }
    }

    std::vector<std::string>* log_;
    std::string name_;
};

}  // namespace screentest
