"""The one harness that drives Plasticarium's real programs from outside.

The end-to-end tests, scripts/run's tour, scripts/pictures and the benchmark
all start their Xvfb, their network namespace and their programs through it.
Put tools/ on PYTHONPATH and ``import harness``. Standard library only.

Parts (each a module of its own):

- display: ``Display()`` starts an Xvfb on a free display number (abstract
  socket only, ``-noreset``), ``Display(window_manager=True)`` adds openbox
  (``window_manager="icewm"`` another manager, ``window_manager_args`` its
  options) and waits until it manages windows, ``Display(name=":0")`` uses a display
  that exists (``software_gl=False``: its programs use its graphics card).
  ``run(argv)`` runs an X client there; ``window_ids(title)``,
  ``viewable_window(title)``, ``window_geometry(title)`` find windows,
  ``active_window()`` the one the window manager made active;
  ``pointer()`` and ``move_pointer(x, y)`` (returns once the pointer is
  there); ``screenshot(x, y, w, h)`` reads the screen with xwd.
- picture: ``Image`` (pixels, crop, counts, differences, ``save_png``,
  ``load_png``), ``xwd_region``, ``png_bytes`` and ``png_pixels``.
- documents and programs read as files: ``link_problems(pages, files)``
  follows every link of HTML pages (``folder_pages(folder)`` reads them);
  ``pe_subsystem(data)`` and ``pe_resources(data, kind)`` read a Windows
  program's header and resources.
- deadline: ``run_tests(names, case_timeout)`` runs test modules with a
  time limit on each case and prints the seconds each took;
  ``test_classes(path)`` names a test file's classes from its source, for a
  test entry each (``python3 -m harness test-classes FILE ...``).
- waiting: ``wait_until(predicate, timeout, message)`` polls until true;
  ``steady(take, timeout, message)`` waits until two takes agree (a screen
  that has stopped changing).
- network: ``isolated_argv(argv)`` / ``exec_isolated(argv)`` run a command
  in a private network namespace (loopback up) so that port 55555 is its
  alone; ``reexec_isolated()`` does it for the running Python program;
  ``in_private_network()``; ``port_taken()``; ``drop_packets_to(net)``
  makes a network silent (a connect there stays pending) and
  ``pending_connects(address)`` lists the connects still waiting;
  ``listening_pids(port)`` the processes listening on a port here (what a
  launch started, for a test to end by their ids);
  ``meeting_itself_argv(port, argv)`` runs a client where its connect to
  `port`, with nothing listening, meets itself. From the shell:
  ``python3 -m harness isolated CMD ...`` and ``python3 -m harness
  can-isolate`` (exit status 0 when namespaces work here); ``python3 -m
  harness on-display [--screen WxHxD] CMD ...`` runs CMD on an Xvfb of its
  own (the GPU shader tests).
- files: ``write_whole(path, data)`` writes a file whole, as the programs
  do (a scratch file beside it, then one move; links honoured).
- mounts: folders where a write fails: ``reexec_with_private_mounts()``
  runs the test program again in a mount namespace of its own
  (``in_private_mounts()``), where ``SmallFolder(size)`` is a tmpfs that
  ``fill()`` makes full and ``make_read_only()`` read-only, to root too.
- program: ``Program(argv, cwd, env, echo)`` starts any program (the viewer,
  the panel, an exe under wine, a program under valgrind) and reads its
  console: ``text()``, ``wait_for_text(needle)``, ``wait()``, ``stop()``,
  ``cpu_seconds()``; ``cpu_seconds(pid)`` for any process (an Xvfb),
  ``thread_seconds(pid)`` to the nanosecond, ``blocked_in_poll(pid)``,
  ``system_call(pid)``, ``asleep(pid)`` and ``asleep_in_poll(pid)`` (where
  its main thread is).
- link: ``connect_client()``, ``receive_exactly(client, n, timeout)``,
  ``receive_replies(client, count, timeout)`` (fails naming how far it got),
  ``Flooder(port, message)`` (a process that writes a message for ever),
  ``end_of_stream(client)``, ``holding_port(address)``
  (exact framing: never reads past the n bytes), ``TimedLink`` (replies with
  their arrival times, each acknowledged at once, for the benchmark),
  ``ViewerEnd(client)`` (the kernel's counters of the viewer's end:
  ``counts()``, ``wait_read(sent, timeout)`` waits until it read it all;
  ``ViewerEnd(client_port=client_port_of(pid))`` for a client that another
  process runs).
- session: ``Session`` is the viewer on a display of its own with a client:
  ``connect()``, ``send()``, ``reply()``, ``no_reply()``, ``text()``,
  ``wait_for_window()``, ``window_geometry()``, ``screenshot()``,
  ``wait_exit()``, ``size`` (from its ``--size``, else 600 x 360),
  ``frame_on_screen()`` (returns once the screen shows the state after the
  messages handled so far), ``wait_passes()`` (returns once the viewer's
  loop has come round, judged by its picture, for a test with no client to
  ask), ``press_key(key)`` (into its window),
  ``text_after_connect()``
  (the console after "Client Connected!"); it fails on a sanitizer
  report at ``close()``. ``ShaderFolder()`` is a scratch copy of the five
  shader files for tests that break one (``file``, ``read``, ``write``,
  ``reset``, ``remove``). Its
  ``argv`` is the program to run, default [PLASTICARIUM_VIEWER]; the
  shaders come from PLASTICARIUM_SHADERS or the viewer's folder.
  ``LIBRARY_SESSION`` is a Python library program that proves an installed
  copy against a viewer: it prints ``LIBRARY_REPLIES`` and the library's file.
- hub: ``Hub(args)`` starts plasticarium-hub (PLASTICARIUM_HUB) and waits
  for its ready line; ``client()`` connects to its client port,
  ``watcher()`` to its watch port as a ``Watcher`` that reads lines:
  ``line()``, ``until(predicate)``, ``lines_until_ready()``;
  ``viewer_hub_and_watcher(cleanup, args)`` starts all three for a test.
- viewers: ``viewer_under_test()`` is the viewer an end-to-end suite runs
  against: the Linux build's (``NativeViewer``) or, when
  PLASTICARIUM_WINDOWS_ZIP names the Windows zip, its exe under wine
  (``WineViewer``, in a ``WinePrefix``); ``prepare()`` and ``clean()`` once
  per module, ``session(...)`` (a Session), ``ready_on(display)``, and what
  differs between the two builds (``windows``, ``line_end``, ``bind_error``,
  ``placed``, ``waiting_for_client(session)``).
- panel: ``Panel(display, args)`` starts plasticarium-panel (PLASTICARIUM_PANEL)
  and drives it with xdotool: ``wait_ready()``, ``click(name)``,
  ``click_at(x, y)``, ``drag(name, start, end)``, ``key(...)``,
  ``type_text(text)``, each returning once the panel has handled it (its
  count of clicks and keys), ``text_of(name)`` (what a control shows),
  ``wait_idle()`` (every click and key handled, all they queued sent and
  answered), ``screenshot()``,
  ``cpu_seconds()``; ``picture_beside_viewer()`` poses the viewer and the
  panel side by side for a picture.
- terminal: ``Terminal(argv, env)`` runs a program at a real terminal (a
  pane of a private tmux server): ``type(text)``, ``keys("Tab")``,
  ``screen()``, ``last_line()``, ``wait_for(predicate)``,
  ``wait_for_line(line)``, ``close()``.
- launch: ``LaunchedSession(display, env, args)`` is plasticarium-panel
  --launch, ready once the panel follows the session: the hub on 55555, the
  viewer behind it on 127.0.0.1:55554, the watch on 55557 (``client()``,
  ``watcher()``, ``text()`` the console all three share, ``wait_ended()``);
  ``close()`` ends by their ids what still listens on ``SESSION_PORTS``.
- wine: ``WinePrefix(source)`` a scratch copy of a wine prefix for one test
  (``env``, ``run(argv)``, ``running(display)`` starts wine's services
  there and ends every wine process afterwards, ``run_line(line)`` a
  command line as typed at a Windows prompt, ``remove()``), its menu
  builder off; ``windows_path(path)`` names a Linux path as wine does.

Typical use::

    import harness

    with harness.Session() as s:                 # the viewer, its own Xvfb
        s.connect()
        s.send(b"0300")
        s.send(b"S052")
        assert s.reply() == b"499"
        s.screenshot().save_png("surface.png")   # the 600 x 360 window
        s.send(b"Q000")
        assert s.wait_exit() == 0

    # Another program on the same display, e.g. the panel or a wine run:
    with harness.Display(window_manager=True) as d:
        with harness.Session(display=d, argv=["wine", exe]) as viewer:
            viewer.connect()
            panel = harness.Program([panel_path], env=d.env)
            harness.wait_until(lambda: d.viewable_window("Plasticarium panel"),
                               20, "no panel window")
            panel.stop()

Every Xvfb, window manager and Program gets SIGTERM once the thread that
started it ends (``setpriv --pdeathsig``), so a run killed by a timeout leaves
nothing behind; start them from the main thread.

Environment: PLASTICARIUM_VIEWER (the viewer for ``Session``),
PLASTICARIUM_PANEL (the panel for ``Panel``),
PLASTICARIUM_HUB (the hub for ``Hub``),
PLASTICARIUM_SHADERS (the folder of its five shader files).
"""

from .display import XVFB_SCREEN, Display, start_xvfb, stop_process
from .hub import HUB, Hub, Watcher, viewer_hub_and_watcher
from .link import (REPLY_LENGTH, Flooder, LinkError, TimedLink, ViewerEnd, acknowledge_at_once,
                   client_port_of, connect_client, end_of_stream, holding_port, receive_exactly,
                   receive_replies)
from .files import write_whole
from .html_links import folder_pages, link_problems
from .mounts import SmallFolder, in_private_mounts, reexec_with_private_mounts
from .network import (PORT, SILENT_NETWORK, drop_packets_to, exec_isolated, in_private_network,
                      isolated_argv, listening_pids, meeting_itself_argv, namespace_prefix,
                      pending_connects, port_taken, reexec_isolated)
from .launch import SESSION_PORTS, LaunchedSession
from .panel import PANEL, PANEL_TITLE, Panel, picture_beside_viewer
from .pe import pe_resources, pe_subsystem
from .picture import Image, png_bytes, png_pixels, xwd_region
from .program import (Program, asleep, asleep_in_poll, blocked_in_poll, cpu_seconds, system_call,
                      thread_seconds)
from .session import (CONNECTED, LIBRARY_REPLIES, LIBRARY_SESSION, SHADER_NAMES, TITLE, VIEWER,
                      WAITING, WINDOW_HEIGHT, WINDOW_WIDTH, Session, ShaderFolder, copy_shaders,
                      sanitizer_report, scratch_dir, shader_dir, viewer_env, window_size)
from .terminal import Terminal
from .viewers import NativeViewer, WineViewer, viewer_under_test
from .waiting import steady, wait_until
from .wine import WinePrefix, windows_path

SCREEN = XVFB_SCREEN
