@echo off
rem The guided tour: starts the viewer from this folder and plays
rem examples\tour.txt into it, about a minute and a half. The viewer stays on
rem its last scene; Escape in its window ends it.
cd /d "%~dp0"
start "" plasticarium.exe --sleep-when-idle
plasticarium-remote.exe -f examples\tour.txt
if errorlevel 1 pause
