/*
 * Starts a camera empty; destruction never frees projmat, since copies share that pointer.
 */
#include "Camera.h"

CCamera::CCamera() : projmat(nullptr) {}

CCamera::~CCamera() {}
