// Choosing the host: the game program the SDL host, tests the headless one.
#include "platform/host/host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/backend.h"
#include "platform/d3d/band_workers.h"

namespace {
std::atomic<const platform::host::Host*> g_host{nullptr};
std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

namespace platform {

void SelectBackend(BackendKind kind) {
    g_host.store(kind == BackendKind::Sdl ? &host::SdlHost() : &host::HeadlessHost());
    g_mainThread = std::this_thread::get_id();
    // The game in its window may draw a picture on a few threads, leaving
    // the others for the rest of the machine: once a picture takes one
    // thread more than a third of a frame (60 a second), and while sharing
    // pictures out pays (d3d::PictureSharing); headless runs on one.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    d3d::UseDrawingThreads(kind == BackendKind::Sdl ? std::clamp(cores / 2, 1, 4) : 1, std::chrono::microseconds(5500));
}

bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

}  // namespace platform

namespace platform::host {

const Host& Current() {
    // Until a host is chosen the layer runs headless.
    const Host* h = g_host.load();
    return h ? *h : HeadlessHost();
}

}  // namespace platform::host
