#pragma once
// Counting of the OpenGL calls the back end makes: every call goes through GLC(...).

#include "platform/d3d8/gl/gl_backend.h"

#define GLC(call) (++GlBackendCounters().glCalls, call)
