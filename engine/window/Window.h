// The game in a real window (SDL2 with an OpenGL context), and offscreen
// drawing for screenshots of a headless run.
//
// The window: the game draws a frame of exactly the frame size it was given
// (--frame WxH), so its coordinates never change. A window of that size takes
// the frame straight into its back buffer; a smaller one (the frame scaled
// down to fit the screen, or resized, with black bars) shows an offscreen
// frame scaled. Screenshots, and the frame kept up while the game is in the
// background, are always drawn offscreen (see GlRenderer::setWindowSize).
// Its close button ends the program; losing
// focus cancels every touch that is down and sends the game to the
// background (Runner::background, as a headless `background` does), and
// regaining it brings the game back; Escape (and a device's back key) is the back key, pressed and
// released. The mouse is touch 0, fingers are touches of their own, all in
// frame pixels; a frame gets one move per touch (the latest point) between
// begins and ends (see MoveMerger).
//
// The frame loop runs in real time: one Director::mainLoop(interval) every
// animation interval (the director's own), picking up from the present
// moment after a stall instead of racing to catch up. While the animation
// loop is stopped (in the background) the window keeps showing the last
// frame. Sound plays through SDL2_mixer when it was built in.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/runner/Headless.h"
#include "engine/runner/Runner.h"

namespace eng {

struct WindowOptions {
    std::string title = "vestrimo";
    // Frames written as PNGs once the game's time reaches theirs.
    std::vector<ScreenshotRequest> screenshots;
    // Node-tree dumps printed after the frame at these times.
    std::vector<double> dumpAt;
    // Closes the window after this much game time (for demos and tests).
    std::optional<double> seconds;
    // Keeps the window off screen (tests); everything else is the same.
    bool hidden = false;
    // Timed input played as in a headless run: with a script every frame is
    // one of the runner's frames (k/60 s), so the window plays it frame for
    // frame as the headless program does, at the pace of the real clock.
    std::vector<ScriptEvent> script;
};

// Opens the window, launches the application and runs until the window is
// closed, the game ends or `seconds` have passed. Dumps go to `out`,
// messages to `err` (standard output and error when null). Returns the exit
// code: 0 done; 1 the application did not launch, no window or GL context
// could be had, or a screenshot could not be written or was not reached.
int runWindowed(const RunnerOptions& options, const ApplicationFactory& factory,
                const WindowOptions& window = {}, std::ostream* out = nullptr, std::ostream* err = nullptr);

// Why no window can be opened here, or nullopt: neither DISPLAY nor
// WAYLAND_DISPLAY is set (nor SDL_VIDEODRIVER, which picks a driver by
// hand). The message says how to run headless or under a virtual display.
std::optional<std::string> noDisplay();

// The program's window build (see Headless.h): the settings live in the
// user's data folder unless --store says otherwise, and the game reads the
// system's calendar clock unless --launch-time gives it a launch time (then it
// reads the calendar as a headless run does). Without a display it
// says so (noDisplay) and exits with 1 before anything runs.
int windowProgramMain(const ProgramOptions& options, const std::string& gameAssets,
                      const ApplicationFactory& factory);

// Offscreen drawing for a headless runner: a renderer on a GL context
// without a window (a hidden SDL window when a display is set, else EGL on
// Mesa), installed in the runner's director, writing each screenshot after
// its frame. Null, with the reason, when no GL context can be had.
std::unique_ptr<OffscreenDrawing> attachOffscreenDrawing(Runner& runner,
                                                         const std::vector<ScreenshotRequest>& shots,
                                                         std::ostream& err, std::string& error);

// The window size for a frame on a screen with `usable` room: the frame
// scaled down (never up) to fit within `fill` of the room.
Size windowSizeFor(Size frame, Size usable, float fill = 0.92f);

} // namespace eng
