# Sourced by run.sh and test.sh: makes sure the Debian packages the build needs are installed.
# Installs them with apt-get when run as root; otherwise prints the exact command and stops.

quorrand_need_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]} ..." >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || {
        echo "apt-get could not install: ${missing[*]}" >&2
        return 1
      }
  else
    echo "Quorrand needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}

# What building the program needs.
QUORRAND_BUILD_PACKAGES=(g++ cmake make pkg-config libncurses-dev libasound2-dev)
# What the tests need on top.
QUORRAND_TEST_PACKAGES=(libgtest-dev libvterm-dev util-linux valgrind)

quorrand_jobs() {
  nproc 2>/dev/null || echo 2
}
