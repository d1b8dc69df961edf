#include "Frame.h"

// timet is left to the detection reader, which always sets it; it starts at
// -1 here so that a frame never carries an indeterminate value.
CFrame::CFrame() : timet(-1.0), fn(-1) {}

CFrame::CFrame(int _id) : timet(-1.0), fn(_id) {}

CFrame::~CFrame() {}
