/*
 * Passes the hub's output through the viewer's control code in one process. hubForward fills
 * toViewer, handleControlMessage takes it four bytes at a time, and replySender gathers the
 * answers in viewerReplies until hubViewerBytes hands them back. The sender, the scene and that
 * buffer are shared globals, so one ViewerBehind at a time must live around the calls.
 */
#include "tests/hub/viewer_behind.h"

#include <gtest/gtest.h>

#include <cstring>

#include "control/control_server.h"
#include "control/message_format.h"
#include "scene/scene_state.h"
#include "tools/hub/hub_pacing.h"

namespace {

std::string viewerReplies;

void keepReply(const char* bytes, int length)
{
    viewerReplies.append(bytes, static_cast<size_t>(length));
}

}  // namespace

ViewerBehind::ViewerBehind()
{
    scene = SceneState{};
    scene.showTorus = 1;
    scene.showControls = 1;
    resetSceneFully();
    replySender = keepReply;
    viewerReplies.clear();
}

ViewerBehind::~ViewerBehind()
{
    replySender = sendReplyOnControlSocket;
}

std::size_t viewerTakesAll(Hub* hub, std::size_t pieces, double nowMs)
{
    std::string& queued = hub->toViewer;
    EXPECT_EQ(queued.size() % 4, 0u);
    const std::size_t taken = queued.size() / 4;
    for (std::size_t at = 0; at + 4 <= queued.size(); at += 4) {
        unsigned char buffer[5] = {0, 0, 0, 0, 0};
        std::memcpy(buffer, queued.data() + at, 4);
        if (buffer[0] != 'Q') {
            handleControlMessage(buffer);
        }
    }
    queued.clear();
    // Small pieces cut replies apart on their way to the hub; with pieces at zero the loop would
    // not advance.
    for (std::size_t at = 0; at < viewerReplies.size(); at += pieces) {
        hubViewerBytes(hub, viewerReplies.substr(at, pieces), nowMs);
    }
    viewerReplies.clear();
    return taken;
}

void runViewer(Hub* hub, std::size_t pieces)
{
    // Kept between calls, so a hub driven by several calls sees time only move forward.
    static double clock = 0;
    for (int round = 0; round < 100000; ++round) {
        clock += 100;
        hubForward(hub, clock);
        if (hub->toViewer.empty()) {
            return;
        }
        viewerTakesAll(hub, pieces, clock);
    }
    ADD_FAILURE() << "the hub never stopped sending";
}
