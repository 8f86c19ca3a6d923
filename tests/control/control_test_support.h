#pragma once
// What the control-link tests share: the start state of the scene, a capture
// of the replies, and delivery of raw message bytes through the poll's path.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "control/control_server.h"
#include "control/message_format.h"
#include "scene/scene_state.h"

// Set by a statement that is meant to end the process (quit_guard.cpp).
extern bool quitExpected;

inline std::string capturedReplies;
inline int replyCalls = 0;

inline void captureReply(const char* bytes, int length)
{
    ++replyCalls;
    capturedReplies.append(bytes, static_cast<std::size_t>(length));
}

inline bool sameScene(const SceneState& a, const SceneState& b)
{
    return std::memcmp(&a, &b, sizeof(SceneState)) == 0;
}

// The bytes as one receive would leave them: at most four, NUL after them.
inline void deliver(const std::string& bytes)
{
    unsigned char buffer[MessageLength + 1] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
    handleControlMessage(buffer);
}

// Delivers a query and returns what it sent back.
inline std::string query(const std::string& bytes)
{
    capturedReplies.clear();
    replyCalls = 0;
    deliver(bytes);
    return capturedReplies;
}

inline std::string code(int value)
{
    char digits[4];
    digits[0] = static_cast<char>('0' + value / 100);
    digits[1] = static_cast<char>('0' + value / 10 % 10);
    digits[2] = static_cast<char>('0' + value % 10);
    digits[3] = '\0';
    return digits;
}

// The scene as the main loop starts, replies captured instead of sent.
class ControlLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = scene;
        scene = SceneState{};
        scene.showTorus = 1;
        resetSceneFully();
        replySender = captureReply;
        capturedReplies.clear();
        replyCalls = 0;
    }
    void TearDown() override
    {
        replySender = sendReplyOnControlSocket;
        scene = saved;
    }
    SceneState saved;
};
