// scripts/deps on a musician's machine that has JACK 2 (jackd2, as Ardour and most Linux audio
// set-ups have it): what it installs removes no package. The machine itself stays as it is: the
// script runs in its dry run on a copy of dpkg's database in which JACK 2 is installed and
// neither JACK 1 nor libfluidsynth-dev is, and apt-get only simulates (-s).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/test_temp_folder.h"

namespace {

using testing_support::temp_folder;

struct shell_result {
    int status = -1;
    std::string output; // standard output and errors together
};

shell_result shell(const std::string& command) {
    shell_result r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char piece[4096];
    while (const std::size_t got = std::fread(piece, 1, sizeof piece, pipe)) r.output.append(piece, got);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string package_of(const std::string& stanza) {
    std::istringstream in(stanza);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Package: ", 0) == 0) return line.substr(9);
    return std::string();
}

// The names apt's simulation gives for an action ("Inst", "Remv").
std::vector<std::string> simulated(const std::string& plan, const std::string& action) {
    std::vector<std::string> names;
    std::istringstream in(plan);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(action + " ", 0) == 0) names.push_back(line.substr(action.size() + 1, line.find(' ', action.size() + 1) - action.size() - 1));
    return names;
}

// The installed form of a package apt knows: its record with an installed status.
std::string installed_stanza(const std::string& package) {
    const shell_result shown = shell("apt-cache show " + quoted(package));
    std::string record = shown.output.substr(0, shown.output.find("\n\n"));
    std::istringstream in(record);
    std::string stanza;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.rfind("Filename:", 0) == 0 || line.rfind("Size:", 0) == 0 ||
            line.rfind("MD5sum:", 0) == 0 || line.rfind("SHA256:", 0) == 0 || line.rfind("Description-md5:", 0) == 0)
            continue;
        stanza += line + "\n";
        if (line.rfind("Package: ", 0) == 0) stanza += "Status: install ok installed\n";
    }
    return stanza;
}

// The machine's dpkg database without the packages dropped; present gets the names kept.
std::string database_without(const std::set<std::string>& dropped, std::set<std::string>& present) {
    std::ifstream real("/var/lib/dpkg/status");
    const std::string database((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    std::string status;
    for (std::size_t at = 0; at < database.size();) {
        const std::size_t end = std::min(database.find("\n\n", at), database.size());
        const std::string stanza = database.substr(at, end - at);
        at = end + 2;
        const std::string name = package_of(stanza);
        if (name.empty() || dropped.count(name) != 0) continue;
        present.insert(name);
        status += stanza + "\n\n";
    }
    return status;
}

TEST(DepsScript, OnAMachineWithJack2NothingIsRemoved) {
    if (::access("/var/lib/dpkg/status", R_OK) != 0 || shell("command -v apt-get").status != 0)
        GTEST_SKIP() << "no dpkg database or apt-get here";
    if (shell("apt-cache show jackd2 libjack-jackd2-dev libfluidsynth-dev").status != 0)
        GTEST_SKIP() << "apt's lists do not hold the JACK 2 packages (apt-get update has not run)";
    temp_folder tmp;
    // The JACK 2 packages and what they need, as apt would install them here.
    const shell_result jack2 = shell("apt-get -s -q install --no-install-recommends jackd2 libjack-jackd2-0");
    std::set<std::string> added;
    for (const std::string& name : simulated(jack2.output, "Inst")) added.insert(name);
    for (const char* name : {"jackd2", "libjack-jackd2-0"}) added.insert(name);
    const std::set<std::string> dropped = {"libfluidsynth-dev", "libjack-dev", "libjack0", "jackd1", "libjack-jackd2-dev"};
    std::set<std::string> present;
    std::string status = database_without(dropped, present);
    for (const std::string& name : added)
        if (present.count(name) == 0 && dropped.count(name) == 0) status += installed_stanza(name) + "\n";
    tmp.file("dpkg/status", status);
    const std::string apt_on_copy = "apt-get -o Dir::State::status=" + quoted(tmp / "dpkg/status") + " -s -q install --no-install-recommends ";

    // What the script avoids: apt alone would trade JACK 2 for JACK 1 to satisfy libfluidsynth-dev.
    const shell_result alone = shell(apt_on_copy + "libfluidsynth-dev");
    ASSERT_EQ(alone.status, 0) << alone.output;
    const std::vector<std::string> removed_alone = simulated(alone.output, "Remv");
    if (std::find(removed_alone.begin(), removed_alone.end(), "jackd2") == removed_alone.end())
        std::cout << "[  NOTE    ] apt here would keep jackd2 even without the script's choice\n";

    const shell_result script = shell("OBERLUNE_DEPS_DRY_RUN=1 OBERLUNE_DPKG_ADMINDIR=" + quoted(tmp / "dpkg") + " bash " +
                                      quoted(std::string(OBERLUNE_SOURCE_DIR) + "/scripts/deps"));
    ASSERT_EQ(script.status, 0) << script.output;
    const std::string said = "scripts/deps: would install ";
    const std::size_t at = script.output.find(said);
    ASSERT_NE(at, std::string::npos) << script.output;
    const std::string list = script.output.substr(at + said.size(), script.output.find(", removing nothing", at) - at - said.size());
    EXPECT_NE((" " + list + " ").find(" libjack-jackd2-dev libfluidsynth-dev "), std::string::npos) << list;
    // The script's own choice, simulated again on the copy: nothing removed, jackd2 kept.
    const shell_result chosen = shell(apt_on_copy + list);
    ASSERT_EQ(chosen.status, 0) << chosen.output;
    EXPECT_EQ(simulated(chosen.output, "Remv"), std::vector<std::string>{}) << chosen.output;
    const std::vector<std::string> installing = simulated(chosen.output, "Inst");
    EXPECT_EQ(std::find(installing.begin(), installing.end(), "libjack-dev"), installing.end()) << chosen.output;
}

// Where apt would remove a package for what is missing, the script says which and installs
// nothing: an apt-get of the test's own, first on the path, plans a removal and notes every call.
TEST(DepsScript, WhereAptWouldRemoveAPackageNothingIsInstalled) {
    if (::access("/var/lib/dpkg/status", R_OK) != 0) GTEST_SKIP() << "no dpkg database here";
    temp_folder tmp;
    // The machine's database without libfluidsynth-dev: something to install.
    std::set<std::string> present;
    tmp.file("dpkg/status", database_without({"libfluidsynth-dev"}, present));
    const std::string calls = tmp / "calls.txt";
    tmp.file("bin/apt-get", "#!/bin/sh\necho \"$*\" >> '" + calls +
                                "'\ncase \" $* \" in *\" -s \"*) echo 'Remv jackd2 [1.9.21]'; echo 'Inst libjack-dev (1:0.126.0-2)';; esac\n");
    ASSERT_EQ(::chmod((tmp / "bin/apt-get").c_str(), 0755), 0);
    const shell_result r = shell("PATH=" + quoted(tmp / "bin") + ":\"$PATH\" OBERLUNE_DEPS_DRY_RUN=1 OBERLUNE_DPKG_ADMINDIR=" + quoted(tmp / "dpkg") +
                                 " bash " + quoted(std::string(OBERLUNE_SOURCE_DIR) + "/scripts/deps"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("scripts/deps: installing libfluidsynth-dev would remove jackd2, and this script removes "
                            "nothing."),
              std::string::npos)
        << r.output;
    const std::string made = temp_folder::read(calls);
    std::istringstream in(made);
    for (std::string line; std::getline(in, line);)
        EXPECT_NE((" " + line + " ").find(" -s "), std::string::npos) << "apt-get was asked to change the machine: " << line;
    EXPECT_FALSE(made.empty());
}

} // namespace
