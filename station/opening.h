// What the program for experiments of one's own opens (motorlab-station FILE.toml): a file's
// experiment, or a station's by its name, and what it says when it cannot.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "variants/variants.h"

namespace motorlab {

// A station's name ("motorlab-8") gives its catalogue row; anything else is read as an
// experiment file, and a file that does not describe one (or cannot be read) throws
// ExperimentFileError with the message naming the file, the line and the key.
std::shared_ptr<const Variant> open_experiment(const std::filesystem::path& file_or_station);

// The caption of the box that says why an experiment was not opened.
inline constexpr std::string_view open_failure_caption = "Опыт не открыт";

// What the program says when it is not given one argument: how to start it.
std::string experiment_usage(std::string_view program);

// The station whose icon the experiment's window shows: itself, or the first station of the
// experiment's family (the icons are drawn by family).
const Variant& icon_station(const Variant& v);

}  // namespace motorlab
