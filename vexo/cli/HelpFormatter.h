// CLI11's help, wrapped to fit 80 columns: each option's and command's description continues
// under itself rather than running off the terminal.
#pragma once

// g++ 12 sees a null pointer in CLI11's string splitting, inlined here, that cannot be null
// (a vector's storage right after it grew); the warning is an error in this project's code.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace Vexo {

inline constexpr std::size_t kHelpWidth = 79;  // the last column makes some terminals wrap

// `text` in lines of at most `width` columns, broken at spaces, its first line starting at
// `startColumn`; the lines after the first, and those after a line break of the text, start
// with `indent` spaces.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent = 0,
                    std::size_t startColumn = 0);

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(24); }
  std::string make_option(const CLI::Option* opt, bool is_positional) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;

 private:
  [[nodiscard]] std::string Entry(const std::string& name, const std::string& description) const;
};

}  // namespace Vexo
