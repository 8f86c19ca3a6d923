#pragma once
// The benchmark's control link to the viewer: four-byte messages out,
// three-digit replies in, each reply stamped with the moment its last byte
// was read.

#include <string>
#include <vector>

// Seconds on a steady clock.
double benchNow();

// Connects to the viewer's port, trying again for up to seconds.
void connectViewer(double seconds);
// Sends the bytes of one or more messages in one write.
void sendMessages(const std::string& bytes);
// Waits for count replies; arrivals (if not null) gets the time of each, and
// replies (if not null) their digits. Fails the run after timeoutSeconds.
void receiveReplies(int count, std::vector<double>* arrivals, std::vector<std::string>* replies,
                    double timeoutSeconds);
// Sends the quit message and closes our end.
void closeViewerLink();
