"""job_count in scripts/lib/common.sh: JOBS first, then
CMAKE_BUILD_PARALLEL_LEVEL, then every core; a value that is no positive
count is named and passed over."""

import os
import subprocess
import unittest

COMMON = os.path.join(os.environ["PLASTICARIUM_SOURCE"], "scripts", "lib", "common.sh")
CORES = str(len(os.sched_getaffinity(0)))

# (JOBS, CMAKE_BUILD_PARALLEL_LEVEL, jobs, what standard error names)
CASES = [
    (None, None, CORES, ""),
    ("3", None, "3", ""),
    ("3", "7", "3", ""),
    (None, "7", "7", ""),
    ("", "7", "7", ""),
    ("08", None, "8", ""),
    ("0", "5", "5", "JOBS=0"),
    ("four", None, CORES, "JOBS=four"),
    ("-2", "x", CORES, "CMAKE_BUILD_PARALLEL_LEVEL=x"),
]


class JobCount(unittest.TestCase):
    def test_cases(self):
        for jobs, level, expected, named in CASES:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("JOBS", "CMAKE_BUILD_PARALLEL_LEVEL")}
            if jobs is not None:
                env["JOBS"] = jobs
            if level is not None:
                env["CMAKE_BUILD_PARALLEL_LEVEL"] = level
            with self.subTest(JOBS=jobs, CMAKE_BUILD_PARALLEL_LEVEL=level):
                done = subprocess.run(["bash", "-c", 'source "$1" && job_count', "bash", COMMON],
                                      env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, expected + "\n")
                if named:
                    self.assertIn(named, done.stderr)
                else:
                    self.assertEqual(done.stderr, "")


if __name__ == "__main__":
    unittest.main()
