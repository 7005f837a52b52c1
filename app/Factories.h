#pragma once
// Installs the factories by which the lower layers make the program's windows
// and dialogs without knowing their classes. The program calls it at start;
// the tests call it too, so they run the same windows.
void installFactories();
