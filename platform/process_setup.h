#pragma once
// Readies the process before the window toolkit starts: every console
// message must reach a launcher that reads it through a pipe as soon as it is
// printed, and the toolkit must find only what concerns this system in the
// environment.
void prepareProcess();
