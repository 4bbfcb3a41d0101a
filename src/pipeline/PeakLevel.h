#pragma once

#include "platform/AudioBuffer.h"

// The largest sample magnitude of one microphone buffer, from 0 to 1: 32-bit float and signed
// 16-bit linear PCM are measured, every other format reads as 0. All channels count alike.
float peakLevel(const AudioBuffer &buffer);
