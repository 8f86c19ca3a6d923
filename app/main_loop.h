#pragma once
// The viewer's two loops, each one event pass of the toolkit (which draws
// when a frame is due) and then at most one control message per pass, so a
// query is answered in the pass that reads it and a burst is taken one
// message per pass. Neither returns: the program ends in quitProgram.

// Draws frame after frame and never sleeps; the display callback must ask
// for the next frame itself (displayFrame).
[[noreturn]] void runFlatOut();

// Draws only when something changed: a message taken, an expose or a
// resize (the toolkit asks for those frames itself). Between them it sleeps
// on the window system and the control socket together; the display
// callback must not ask for frames (drawFrame).
[[noreturn]] void runSleepingWhenIdle();
