# Sourced by the scripts that compile. build_jobs MB prints how many compiles
# may run at once when one may need MB megabytes: one per core, no more than
# the memory available now holds (MemAvailable, which counts the page cache
# the kernel can drop), and at least one. JOBS, when set, overrides it.
build_jobs() {
  if [ -n "${JOBS:-}" ]; then
    echo "$JOBS"
    return
  fi
  local cores available_kb by_memory
  cores="$(nproc)"
  available_kb="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)"
  by_memory=$((available_kb / ($1 * 1024)))
  if [ "$by_memory" -lt 1 ]; then by_memory=1; fi
  if [ "$by_memory" -gt "$cores" ]; then by_memory="$cores"; fi
  echo "$by_memory"
}
