#pragma once
// The sound libraries report a missing sound card on standard error ("ALSA lib ..." from the
// ALSA library, "AL lib: (EE) ..." from OpenAL Soft), once per run, in every user's session log.
// Unless the user asked for a verbose run, both are told to keep quiet.

// Call before the first OpenAL call. verbose: leave both libraries as they are.
void QuietAudioLibraries(bool verbose);
