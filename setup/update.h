#pragma once
// The update: the setup program of a newer version, started elevated with "/update" by the
// launcher, which then closes, replaces the installed launcher, notices text and uninstaller
// all or nothing and starts the new launcher as the player. The platform, its boxes, the
// shortcuts and the settings stay as they are, and running games keep running. If the new
// launcher does not start, the previous files go back, the previous launcher is started and
// the version is recorded as refused. Shows nothing.

namespace setup {

// 0 the new launcher runs; 11 the new files could not be put in place (the previous ones stay);
// 14 nothing is installed to update; 15 the new launcher did not start and the previous one is
// back. The caller has checked that the run has raised rights.
int DoUpdate();

}  // namespace setup
