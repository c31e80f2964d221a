/*
 * Lays out CLI11's help in two columns and wraps the text at kHelpWidth. The overridden make_
 * methods fetch the texts from CLI11; options and subcommands pass through Entry, which pads the
 * name and hands the description to Wrapped.
 */
#include "HelpFormatter.h"

#include <sstream>

namespace Vexo {

std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent,
                    std::size_t startColumn) {
  std::string out;
  std::size_t column = startColumn;
  const auto newLine = [&] {
    out += '\n';
    out += std::string(indent, ' ');
    column = indent;
  };
  std::istringstream paragraphs(text);
  bool firstParagraph = true;
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    if (!firstParagraph) newLine();
    firstParagraph = false;
    std::istringstream words(paragraph);
    bool firstWord = true;
    for (std::string word; words >> word; firstWord = false) {
      if (!firstWord) {
        // The 1 is the space before the word. With width 79 and column 70, an 8-letter word still
        // fits (70 + 1 + 8 = 79) and a 9-letter one moves down. Words are not split, so one longer
        // than the line overruns it.
        if (column + 1 + word.size() > width) {
          newLine();
        } else {
          out += ' ';
          ++column;
        }
      }
      out += word;
      column += word.size();
    }
  }
  return out;
}

std::string HelpFormatter::Entry(const std::string& name, const std::string& description) const {
  const std::size_t column = get_column_width();
  std::string line = "  " + name;
  if (description.empty()) return line + "\n";
  // At least one space must separate name and description. With a column of 24, a 21-character
  // name makes a line of 23 and gets one space; a 22-character name sends the description to the
  // next line. This test also keeps the subtraction below from wrapping round.
  if (line.size() + 1 > column) {
    line += '\n';
    line += std::string(column, ' ');
  } else {
    line += std::string(column - line.size(), ' ');
  }
  return line + Wrapped(description, kHelpWidth, column, column) + "\n";
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
  return Entry(make_option_name(opt, is_positional) + make_option_opts(opt), make_option_desc(opt));
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
  return Entry(sub->get_display_name(true), sub->get_description());
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string text = app->get_description();
  return text.empty() ? std::string() : Wrapped(text, kHelpWidth) + "\n";
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string text = app->get_footer();
  return text.empty() ? std::string() : Wrapped(text, kHelpWidth) + "\n";
}

}  // namespace Vexo
