// How the analyzers' cost grows with the problem: generates trs problems
// that grow in one dimension at a time (locations, variables, transitions),
// runs serrow and pallix on each in every domain as child processes, and
// prints, per series, a table of the analysis time the program reports and
// the peak memory of the process.
//
//   analyzers_scaling [--bin DIR] [--max-seconds N] [--quick] [--series N]
//                     [--program serrow|pallix]
//   analyzers_scaling --ring L [--shared-local]
//   analyzers_scaling --write-problems DIR [--quick]
//
// --series N runs only the N-th series (from 1), --program only that
// program's columns. The second form prints the ring of L locations of the
// "locations in steps" series (3 variables, 2 L transitions) as a problem
// text and ends. The third writes every problem of the series into DIR and
// runs nothing.
//
// A run that uses more than N seconds of CPU time (default 20) is stopped
// and shown as "-"; the larger problems of that series are then skipped for
// that program and domain.
//
// With --write-problems, nothing is run: every problem of every series is
// written into DIR (which must exist) as <series>-<locs>-<vars>-<trs>.serrow.trs
// (the shared-local form serrow reads) and .pallix.trs, for profiling one
// problem at a time.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct shape {
  int locations, variables, transitions;
};

struct series {
  const char* tag;  // in the names of written problem files
  const char* name;
  std::vector<shape> shapes;
};

// A ring of locations with chords; every transition bounds one variable,
// counts it up and (on every third transition) copies it into the next one.
// In the shared-local form the first half of the variables is shared.
std::string problem_text(const shape& s, bool shared_local) {
  const int n = s.variables;
  std::vector<std::string> names;
  for (int v = 0; v < n; ++v) names.push_back("v" + std::to_string(v));
  std::ostringstream out;
  out << "problem scale\n";
  auto list = [&](const char* word, int from, int to) {
    if (from >= to) return;
    out << word;
    for (int v = from; v < to; ++v) out << (v == from ? " " : ", ") << names[v];
    out << "\n";
  };
  if (shared_local) {
    list("shared", 0, (n + 1) / 2);
    list("local", (n + 1) / 2, n);
  } else {
    list("var", 0, n);
  }
  for (int l = 0; l < s.locations; ++l) {
    out << "loc L" << l << " [";
    if (l == 0) {
      out << " init";
      for (int v = 0; v < n; ++v) out << (v ? " & " : " ") << names[v] << " = 0";
    }
    out << " ]\n";
  }
  for (int t = 0; t < s.transitions; ++t) {
    const int src = t % s.locations;
    const int dst = (src + 1 + t / s.locations) % s.locations;
    const int a = t % n, b = (t + 1) % n;
    const bool two = n > 1 && t % 3 == 2;
    out << "trs t" << t << " [ L" << src << ", L" << dst << ", " << names[a] << " <= " << 10 + t % 7
        << ", " << names[a] << "' = " << names[a] << " + 1";
    if (two) out << " & " << names[b] << "' = " << names[a];
    std::string pres;
    for (int v = 0; v < n; ++v)
      if (v != a && !(two && v == b)) pres += (pres.empty() ? "" : ", ") + names[v];
    if (!pres.empty()) out << ", preserve { " << pres << " }";
    out << " ]\n";
  }
  out << "end\n";
  return out.str();
}

struct result {
  bool ok = false;
  double analysis_seconds = 0;  // as the program reports it
  long peak_kib = 0;
};

// Runs `bin` with the options and the file, its output into out_file.
result run(const std::string& bin, const std::vector<std::string>& options, const std::string& file,
           const std::string& out_file, int max_seconds) {
  std::fflush(stdout);  // the child must not write out what is buffered
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    rlimit cpu{static_cast<rlim_t>(max_seconds), static_cast<rlim_t>(max_seconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    FILE* out = std::freopen(out_file.c_str(), "w", stdout);
    if (!out) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin.c_str()));
    for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
    argv.push_back(const_cast<char*>(file.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  result r;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(out_file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.rfind("Time for analysis = ");
  if (at == std::string::npos) return r;
  r.ok = true;
  r.analysis_seconds = std::atof(text.c_str() + at + std::strlen("Time for analysis = "));
  r.peak_kib = ru.ru_maxrss;
  return r;
}

struct column {
  const char* program;  // serrow or pallix
  const char* option;   // the domain option
};

}  // namespace

int main(int argc, char** argv) {
  std::string bin_dir = VORN_BIN_DIR;
  int max_seconds = 20;
  bool quick = false;
  int ring = 0;
  bool shared_local = false;
  int only_series = 0;  // 0: all
  std::string only_program;
  std::string write_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bin" && i + 1 < argc) {
      bin_dir = argv[++i];
    } else if (a == "--max-seconds" && i + 1 < argc) {
      max_seconds = std::atoi(argv[++i]);
    } else if (a == "--quick") {
      quick = true;
    } else if (a == "--ring" && i + 1 < argc) {
      ring = std::atoi(argv[++i]);
    } else if (a == "--shared-local") {
      shared_local = true;
    } else if (a == "--series" && i + 1 < argc) {
      only_series = std::atoi(argv[++i]);
    } else if (a == "--program" && i + 1 < argc) {
      only_program = argv[++i];
    } else if (a == "--write-problems" && i + 1 < argc) {
      write_dir = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--bin DIR] [--max-seconds N] [--quick] [--series N] "
                   "[--program serrow|pallix]\n"
                   "       %s --ring L [--shared-local]\n"
                   "       %s --write-problems DIR [--quick]\n",
                   argv[0], argv[0], argv[0]);
      return 2;
    }
  }
  if (ring > 0) {
    std::fputs(problem_text({ring, 3, 2 * ring}, shared_local).c_str(), stdout);
    return 0;
  }

  const int k = quick ? 3 : 6;
  std::vector<series> all = {
      {"locations", "locations (3 variables, 2 transitions per location)", {}},
      {"variables", "variables (4 locations, 8 transitions)", {}},
      {"transitions", "transitions (4 locations, 3 variables)", {}},
      {"steps", "locations in steps (3 variables, 2 transitions per location)", {}}};
  for (int i = 1; i <= k; ++i) {
    all[0].shapes.push_back({8 << (i - 1), 3, 16 << (i - 1)});
    all[1].shapes.push_back({4, 2 * i, 8});
    all[2].shapes.push_back({4, 3, 8 << (i - 1)});
  }
  // Rings of 70 to 100 locations: whether a value reaches the widening delay
  // before it has gone round the ring depends on the size, so a run time
  // that jumps between neighbouring sizes shows up here.
  for (int l = 70; l <= (quick ? 80 : 100); l += quick ? 10 : 2)
    all[3].shapes.push_back({l, 3, 2 * l});

  if (!write_dir.empty()) {
    for (const series& s : all) {
      for (const shape& sh : s.shapes) {
        const std::string stem = write_dir + "/" + s.tag + "-" + std::to_string(sh.locations) +
                                 "-" + std::to_string(sh.variables) + "-" +
                                 std::to_string(sh.transitions);
        for (const bool serrow : {true, false}) {
          const std::string file = stem + (serrow ? ".serrow.trs" : ".pallix.trs");
          std::ofstream f(file);
          f << problem_text(sh, serrow);
          if (!f.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", file.c_str());
            return 1;
          }
        }
      }
    }
    return 0;
  }

  char dir_template[] = "/tmp/vorn_scaling_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string problem_file = std::string(dir) + "/problem.trs";
  const std::string out_file = std::string(dir) + "/out.txt";

  const column columns[] = {{"serrow", "-intvl"}, {"serrow", "-oct"},   {"serrow", "-poly"},
                            {"serrow", "-eq"},    {"pallix", "-intvl"}, {"pallix", "-oct"},
                            {"pallix", "-poly"},  {"pallix", "-eq"}};
  constexpr int kColumns = sizeof(columns) / sizeof(columns[0]);

  std::printf("Analysis time in seconds / peak memory in MiB, per program and domain.\n");
  auto shown = [&](const column& c) { return only_program.empty() || only_program == c.program; };
  for (size_t n = 0; n < all.size(); ++n) {
    if (only_series != 0 && static_cast<size_t>(only_series) != n + 1) continue;
    const series& s = all[n];
    std::printf("\nGrowing %s\n", s.name);
    std::printf("%5s %5s %5s", "locs", "vars", "trs");
    for (const column& c : columns)
      if (shown(c)) std::printf(" | %6s %-6s  ", c.program, c.option);
    std::printf("\n");
    std::vector<bool> given_up(kColumns, false);
    for (const shape& sh : s.shapes) {
      std::printf("%5d %5d %5d", sh.locations, sh.variables, sh.transitions);
      for (int c = 0; c < kColumns; ++c) {
        if (!shown(columns[c])) continue;
        const bool serrow = std::strcmp(columns[c].program, "serrow") == 0;
        if (given_up[c]) {
          std::printf(" | %15s", "-");
          continue;
        }
        {
          std::ofstream f(problem_file);
          f << problem_text(sh, serrow);
        }
        const result r = run(bin_dir + "/" + columns[c].program, {columns[c].option}, problem_file,
                             out_file, max_seconds);
        if (!r.ok) {
          given_up[c] = true;
          std::printf(" | %15s", "-");
        } else {
          std::printf(" | %7.3f %6.1f ", r.analysis_seconds,
                      static_cast<double>(r.peak_kib) / 1024);
        }
        std::fflush(stdout);
      }
      std::printf("\n");
    }
  }
  std::remove(problem_file.c_str());
  std::remove(out_file.c_str());
  rmdir(dir);
  return 0;
}
