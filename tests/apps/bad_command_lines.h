// Command lines the runner cannot carry out, each with the one line its usage error says (exit
// status 2, never a run). The command line's tests read them in-process and through the program;
// the Windows build is compared with this one over them (cross_cases.cpp). None names a picture
// the runner could draw, so that builds with and without Qt say the same.
#pragma once

#include <string_view>
#include <vector>

namespace motorlab::bad_command_lines {

// One row pairs an argument list with the text its refusal must carry. Rows are filled by
// position, so the argument list has to stay the first member and the message the second. Both
// members hold views, not copies: the rows below point at string literals, which last as long as
// the program, whereas a view of a temporary string would dangle before a test read it. Callers
// that need owned strings, such as the one that starts the program and the one that prints the
// lines for the two builds, copy the words into a vector of std::string first.
struct BadCommandLine {
  // Each element is one whole argument, with no shell splitting or quoting in between, so an empty
  // word counts. {"run", ""} names a station whose name is empty and is answered with "unknown
  // station or experiment file ''", while {"run"} names none and gets "run wants a station". An
  // empty vector stands for the program started with no arguments at all. A word must not contain
  // a newline or the byte 0x1f: cross_cases.cpp ends each word with 0x1f and each command with a
  // newline, so either one would break a command apart there.
  std::vector<std::string_view> words;  // after the program name
  // Compared for equality with the parser's message, so a change of wording, quotes or limits in
  // the runner has to be made here too. Leave out the prefix and any line break: the tests add
  // "motorlab: " in front themselves, then expect a blank line and the usage text in-process, and
  // at least a line end from the program. A message that quotes the user's word repeats it as
  // typed, as '7x' or '0,03', but two spellings of one output file, a.csv and ./a.csv, are
  // reported as 'a.csv'.
  std::string_view message;             // after "motorlab: "
};

// A row added here is picked up by both tests and by the comparison of builds, so it must fail
// while the line is being read, with nothing on stdout. Numeric rows sit just past a limit or far
// beyond it: COUNT is tried with 0 and 1000001 around 1 to 1000000, then with
// 99999999999999999999, too big even for 64 bits. In the row from -1e4932 to 1e4932 each bound
// fits the 80-bit range, but their distance, 2e4932, exceeds its maximum of about 1.19e4932;
// 1e5000 is already refused as a number.
inline const BadCommandLine cases[] = {
    {{}, "no command"},
    {{"frobnicate"}, "unknown command 'frobnicate'"},
    {{"list", "motorlab-8"}, "list takes no arguments"},
    {{"help", "motorlab-8", "motorlab-9"}, "help takes at most one station"},
    {{"help", "motorlab-8", "--digits", "3"}, "unknown option '--digits'"},
    // Stations
    {{"run", "motorlab-4"}, "unknown station or experiment file 'motorlab-4' (see: motorlab list)"},
    {{"run", "MOTORLAB-8"}, "unknown station or experiment file 'MOTORLAB-8' (see: motorlab list)"},
    {{"run", ""}, "unknown station or experiment file '' (see: motorlab list)"},
    {{"sweep", "motorlab-7", "1", "2", "2"},
     "unknown station or experiment file 'motorlab-7' (see: motorlab list)"},
    {{"help", "motorlab-4"},
     "unknown station or experiment file 'motorlab-4' (see: motorlab list)"},
    {{"handout", "motorlab-4", "--output", "h.pdf"},
     "unknown station or experiment file 'motorlab-4' (see: motorlab list)"},
    {{"handout", "--output", "h.pdf"}, "handout wants one station"},
    {{"handout", "motorlab-8", "motorlab-9", "--output", "h.pdf"}, "handout wants one station"},
    {{"handout", "motorlab-8"}, "handout wants --output FILE.pdf"},
    {{"handout", "motorlab-8", "--output", "h.png"},
     "--output wants a file name ending in .pdf, not 'h.png'"},
    {{"handout", "motorlab-8", "--output", "-"},
     "--output wants a file name ending in .pdf, not '-'"},
    {{"handout", "motorlab-8", "--output", "h.pdf", "--digits", "3"}, "unknown option '--digits'"},
    // Missing and extra operands; a word with one dash is an operand
    {{"run"}, "run wants a station"},
    {{"run", "motorlab-8", "0.03", "0.04"}, "run takes a station and at most one factor"},
    {{"run", "motorlab-8", "0.0368", "extra"}, "run takes a station and at most one factor"},
    {{"run", "motorlab-8", "0.03", "-x"}, "run takes a station and at most one factor"},
    {{"sweep"}, "sweep wants STATION FROM TO COUNT"},
    {{"sweep", "motorlab-8", "0.03", "0.04"}, "sweep wants STATION FROM TO COUNT"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2", "3"}, "sweep wants STATION FROM TO COUNT"},
    // Options and their values
    {{"run", "motorlab-8", "--frobnicate"}, "unknown option '--frobnicate'"},
    {{"run", "motorlab-8", "--jobs", "2"}, "unknown option '--jobs'"},
    {{"run", "motorlab-8", "--", "0.03"}, "unknown option '--'"},
    {{"run", "motorlab-8", "--help"}, "unknown option '--help'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--trace", "-"}, "unknown option '--trace'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--pv", "a.png"}, "unknown option '--pv'"},
    {{"plot", "a.csv", "--output", "a.png", "--digits", "3"}, "unknown option '--digits'"},
    {{"run", "motorlab-8", "--digits"}, "--digits wants a value"},
    {{"run", "motorlab-8", "--trace"}, "--trace wants a value"},
    {{"run", "motorlab-8", "--trace", "--digits", "3"}, "--trace wants a value"},
    {{"run", "motorlab-8", "--log=yes"}, "--log takes no value"},
    {{"run", "motorlab-8", "--digits", "0"}, "--digits wants a whole number from 1 to 21, not '0'"},
    {{"run", "motorlab-8", "--digits", "22"},
     "--digits wants a whole number from 1 to 21, not '22'"},
    {{"run", "motorlab-8", "--digits=-1"}, "--digits wants a whole number from 1 to 21, not '-1'"},
    {{"run", "motorlab-8", "--digits", "7x"},
     "--digits wants a whole number from 1 to 21, not '7x'"},
    {{"run", "motorlab-8", "--digits", "99999999999999999999"},
     "--digits wants a whole number from 1 to 21, not '99999999999999999999'"},
    {{"run", "motorlab-8", "--digits", "3", "--digits", "0"},
     "--digits wants a whole number from 1 to 21, not '0'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--jobs", "0"},
     "--jobs wants a whole number from 1 to 1024, not '0'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--jobs", "100000"},
     "--jobs wants a whole number from 1 to 1024, not '100000'"},
    // Sweep bounds and counts
    {{"sweep", "motorlab-8", "0.03", "0.04", "0"},
     "COUNT wants a whole number from 1 to 1000000, not '0'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "-1"},
     "COUNT wants a whole number from 1 to 1000000, not '-1'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2.5"},
     "COUNT wants a whole number from 1 to 1000000, not '2.5'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "1000001"},
     "COUNT wants a whole number from 1 to 1000000, not '1000001'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2147483647"},
     "COUNT wants a whole number from 1 to 1000000, not '2147483647'"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "99999999999999999999"},
     "COUNT wants a whole number from 1 to 1000000, not '99999999999999999999'"},
    {{"sweep", "motorlab-8", "0.04", "0.03", "5"}, "FROM '0.04' is greater than TO '0.03'"},
    {{"sweep", "motorlab-8", "-0.03", "-0.04", "5"}, "FROM '-0.03' is greater than TO '-0.04'"},
    {{"sweep", "motorlab-8", "-1e4932", "1e4932", "3"}, "FROM and TO are too far apart"},
    {{"sweep", "motorlab-8", "0,03", "0.04", "2"},
     "FROM: '0,03' is not a valid floating point value"},
    {{"sweep", "motorlab-8", "0.03", "1e5000", "2"},
     "TO: '1e5000' is not a valid floating point value"},
    {{"sweep", "motorlab-8", "0.03", "nan", "2"}, "TO: 'nan' is not a valid floating point value"},
    // A run's factor, read as its station reads it: not a number, no run
    {{"run", "motorlab-8", "0,0368"}, "'0,0368' is not a valid floating point value"},
    {{"run", "motorlab-8", "abc", "--trace", "a.csv"}, "'abc' is not a valid floating point value"},
    // Outputs
    {{"run", "motorlab-8", "--trace", "-", "--states", "-"}, "only one output can write to stdout"},
    {{"run", "motorlab-8", "--cycles", "--states", "-"}, "only one output can write to stdout"},
    {{"run", "motorlab-8", "--trace", "-", "--cycles"}, "only one output can write to stdout"},
    {{"run", "motorlab-8", "--cycles", "-", "--trace", "-"}, "only one output can write to stdout"},
    {{"run", "motorlab-8", "--states", "a.csv", "--trace", "a.csv"},
     "two outputs want the one file 'a.csv'"},
    {{"run", "motorlab-8", "--states", "a.csv", "--cycles", "./a.csv"},
     "two outputs want the one file 'a.csv'"},
    {{"run", "motorlab-8", "--trace", "both.csv", "--cycles=both.csv"},
     "two outputs want the one file 'both.csv'"},
    {{"run", "motorlab-8", "--states="}, "--states wants a file name or '-'"},
    {{"run", "motorlab-8", "--cycles="}, "--cycles wants a file name or '-'"},
    {{"run", "motorlab-8", "--plot", "chart.jpg"},
     "--plot wants a file name ending in .svg or .png, not 'chart.jpg'"},
    {{"run", "motorlab-8", "--pv", "-"}, "--pv wants a file name ending in .svg or .png, not '-'"},
    {{"run", "motorlab-8", "--pv", ".png"},
     "--pv wants a file name ending in .svg or .png, not '.png'"},
    {{"run", "motorlab-8", "--log"}, "--log draws the indicator diagram of --pv"},
    {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--plot", "a.csv"},
     "--plot wants a file name ending in .svg or .png, not 'a.csv'"},
    // Pictures of CSV files
    {{"plot"}, "plot wants at least one CSV file"},
    {{"plot", "--output", "a.png"}, "plot wants at least one CSV file"},
    {{"plot", "a.csv"}, "plot wants --output PICTURE"},
    {{"plot", "a.csv", "--output", "a.pdf"},
     "--output wants a file name ending in .svg or .png, not 'a.pdf'"},
    {{"plot", "a.png", "--output", "a.png"}, "the picture would overwrite its input 'a.png'"},
};

}  // namespace motorlab::bad_command_lines
