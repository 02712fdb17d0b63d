"""The build backend of the Python package sqldb (PEP 517).

pip install ./python calls build_wheel, which
  1. configures the library's source tree with CMake for the Python that runs
     pip (a folder of its own per interpreter, build/pip-cpython-311 by
     default: only the library and the module, no tests, no Qt), or builds an
     existing folder as it is configured (--config-settings build-dir=DIR or
     SQLDB_BUILD_DIR);
  2. builds the module and its stubs;
  3. installs CMake's component python into a scratch folder, so that the
     wheel holds exactly what cmake --install puts in site-packages;
  4. packs that folder as a wheel for this interpreter.

Only the standard library is used, so that pip needs nothing from a package
index (with or without build isolation). A source distribution is not made:
the package builds from a clone of the whole tree.
"""

from __future__ import annotations

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import tomllib
import zipfile
from pathlib import Path
from typing import Any

PYTHON_DIR = Path(__file__).resolve().parent.parent  # python/, where pyproject.toml is
SOURCE_DIR = PYTHON_DIR.parent  # the library's source tree


def _project() -> dict[str, Any]:
    with open(PYTHON_DIR / "pyproject.toml", "rb") as f:
        return tomllib.load(f)


def _version() -> str:
    """The CMake project's version, the one sqldb.__version__ reads."""
    text = (SOURCE_DIR / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*sqldb\s+VERSION\s+([0-9][0-9.]*)", text)
    if not found:
        raise RuntimeError(f"no project(sqldb VERSION ...) in {SOURCE_DIR / 'CMakeLists.txt'}")
    return found.group(1)


def _tag() -> str:
    """The wheel's tag: this interpreter, its ABI and its platform."""
    if sys.implementation.name != "cpython":
        raise RuntimeError("sqldb builds for CPython only")
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{python}-{platform}"


def _build_dir(config_settings: dict[str, Any] | None) -> Path:
    given = (config_settings or {}).get("build-dir") or os.environ.get("SQLDB_BUILD_DIR")
    pattern = given or _project()["tool"]["sqldb"]["build-dir"]
    path = Path(str(pattern).format(cache_tag=sys.implementation.cache_tag))
    return path if path.is_absolute() else SOURCE_DIR / path


def _run(args: list[str], env: dict[str, str] | None = None) -> None:
    print("sqldb_build: " + " ".join(args), file=sys.stderr, flush=True)
    subprocess.run(args, check=True, env=env, stdout=sys.stderr)


def _cmake() -> str:
    cmake = shutil.which("cmake")
    if not cmake:
        raise RuntimeError("sqldb needs cmake (3.25 or later) to build: apt-get install cmake")
    return cmake


def _configure(cmake: str, build: Path) -> None:
    args = [cmake, "-S", str(SOURCE_DIR), "-B", str(build), f"-DPython3_EXECUTABLE={sys.executable}"]
    if not (build / "CMakeCache.txt").exists():
        if shutil.which("ninja"):
            args += ["-G", "Ninja"]
        args += ["-DCMAKE_BUILD_TYPE=Release", "-DSQLDB_BUILD_TESTS=OFF",
                 "-DSQLDB_BUILD_BENCH=OFF", "-DSQLDB_BUILD_DEMO=OFF",
                 "-DSQLDB_BUILD_EXAMPLES=OFF", "-DSQLDB_WITH_QT=OFF",
                 "-DSQLDB_BUILD_PYTHON=ON", "-DSQLDB_INSTALL=ON"]
    _run(args)


def _build(cmake: str, build: Path) -> None:
    args = [cmake, "--build", str(build), "--target", "sqldb_python_stubs"]
    if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
        args += ["--parallel", str(os.cpu_count() or 2)]
    _run(args)


def _installed_package(cmake: str, build: Path, staging: Path) -> Path:
    """Installs the component python under staging; the folder sqldb in it."""
    _run([cmake, "--install", str(build), "--component", "python"],
         env=dict(os.environ, DESTDIR=str(staging)))
    found = sorted(staging.rglob("sqldb/__init__.py"))
    if len(found) != 1:
        raise RuntimeError(f"cmake --install put {len(found)} packages sqldb under {staging}; "
                           "was the module built (pybind11-dev and python3-dev installed)?")
    return found[0].parent


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(path: Path, package: Path, version: str, tag: str) -> None:
    project = _project()["project"]
    dist_info = f"sqldb-{version}.dist-info"
    metadata = (f"Metadata-Version: 2.1\nName: {project['name']}\nVersion: {version}\n"
                f"Summary: {project['description']}\n"
                f"Requires-Python: {project['requires-python']}\n")
    wheel = (f"Wheel-Version: 1.0\nGenerator: sqldb_build\nRoot-Is-Purelib: false\n"
             f"Tag: {tag}\n")
    records = []
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED) as out:
        for file in sorted(p for p in package.rglob("*") if p.is_file()):
            if "__pycache__" in file.parts:
                continue
            name = "sqldb/" + file.relative_to(package).as_posix()
            data = file.read_bytes()
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.external_attr = (file.stat().st_mode & 0xFFFF) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            out.writestr(info, data)
            records.append(_record_line(name, data))
        for name, text in ((f"{dist_info}/METADATA", metadata), (f"{dist_info}/WHEEL", wheel)):
            out.writestr(name, text)
            records.append(_record_line(name, text.encode()))
        records.append(f"{dist_info}/RECORD,,")
        out.writestr(f"{dist_info}/RECORD", "\n".join(records) + "\n")


def get_requires_for_build_wheel(config_settings: dict[str, Any] | None = None) -> list[str]:
    return []


def build_wheel(wheel_directory: str, config_settings: dict[str, Any] | None = None,
                metadata_directory: str | None = None) -> str:
    cmake = _cmake()
    build = _build_dir(config_settings)
    _configure(cmake, build)
    _build(cmake, build)
    version, tag = _version(), _tag()
    name = f"sqldb-{version}-{tag}.whl"
    with tempfile.TemporaryDirectory(prefix="sqldb-wheel-") as staging:
        package = _installed_package(cmake, build, Path(staging))
        _write_wheel(Path(wheel_directory) / name, package, version, tag)
    return name


def get_requires_for_build_sdist(config_settings: dict[str, Any] | None = None) -> list[str]:
    return []


def build_sdist(sdist_directory: str, config_settings: dict[str, Any] | None = None) -> str:
    raise RuntimeError("sqldb has no source distribution: it builds from a clone of its whole "
                       "tree (pip install ./python)")
