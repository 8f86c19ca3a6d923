// Follows four-byte messages as the hub does, with the client library's
// model, and prints the state after each as the hub's watch port tells it.
// Input: one message per line, as eight hex digits. test_model_follow.py
// feeds it every kind of byte and checks that the Python library follows
// each message to the same state.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/client/watch_state.h"
#include "tools/client/viewer_model.h"

int main()
{
    ViewerModel model;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string message;
        for (std::size_t at = 0; at + 1 < line.size(); at += 2) {
            const std::string digits = line.substr(at, 2);
            message.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 16)));
        }
        followMessage(&model, message);
        std::fputs(watchStateLines(model).c_str(), stdout);
    }
    return 0;
}
