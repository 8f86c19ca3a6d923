#pragma once
// One progress line on standard error, rewritten in place on a terminal.

#include <string>

void showProgress(const std::string& text);
// Ends the progress line so that later output starts on a fresh one.
void endProgress();
