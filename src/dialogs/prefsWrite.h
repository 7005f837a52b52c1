#pragma once
// Writing the preferences file at once (kvJL_core::savePrefs) where the
// person changed them: a file that could not be written is told ("Preferences
// Warning"), the preferences staying in effect until the program quits, which
// tries again. The Preferences window's Save and an account deletion that
// turns automatic login off both write through it.

// True when the file was written; false (and told) when it could not be, or
// (untold) when there are no preferences yet.
bool savePrefsTold();
