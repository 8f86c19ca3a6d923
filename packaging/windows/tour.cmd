@echo off
rem The guided tour: starts the viewer from this folder and plays
rem examples\tour.txt into it, about a minute and a half, naming each stage
rem here as it comes (the viewer's replies are not shown). The viewer shares
rem this window, so no console of its own opens; the window closes with it.
title Plasticarium tour
cd /d "%~dp0"
echo The guided tour of Plasticarium: each deformation on the torus and the
echo cube, the camera, the lattice and the surface patch, in about a minute
echo and a half. Escape in the viewer's window, or closing this window, ends it.
echo.
start "" /b plasticarium.exe --sleep-when-idle
plasticarium-remote.exe --progress -f examples\tour.txt
if errorlevel 1 (
  echo.
  echo The tour stopped; the lines above say why.
  pause
  exit /b 1
)
echo.
echo The tour is over. The viewer stays on its last scene until you press
echo Escape in its window, which closes this window too.
