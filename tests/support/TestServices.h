#pragma once
// The services every test program installs before its tests run: what the
// program's own start-up (installApplicationServices() in shell/)
// installs, as far as the library under test has it. A program whose library
// reaches core/gui gets the Qt picture service. Error reports stay with the
// standard-error sink and each test's ScopedErrorRecorder (an alert would
// wait for a person); the model environment stays the default unless a
// fixture installs one. Fixtures that need another picture service install
// it with ScopedPictureService, which puts this one back.
// Call once, from main, before any test and any other thread runs.

void installTestServices();
