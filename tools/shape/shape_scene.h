#pragma once
// The viewer's scene for a state a client followed: what the exporter
// draws. Every value goes from its code to the float the viewer stores for
// it through the same protocol functions the viewer's messages use, so the
// scene is the viewer's to the bit.
//
// Issues: a taper or bend centre at code 499 is taken for the centre at
// rest (0), as the followed state holds it; no code sets exactly 0.

#include "tools/client/viewer_model.h"

// Sets `scene` (scene/scene_state.h) to the model's state; the model must
// be known.
void sceneFromModel(const ViewerModel& model);
