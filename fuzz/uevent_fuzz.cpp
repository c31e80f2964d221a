// The Linux enumeration on sysfs trees of any content: a tree of three hidraw nodes (two
// interfaces of one USB device, one virtual HID device) is made once per process in a private
// temporary folder; each input rewrites or removes the uevent files of the nodes and of their
// HID devices and the USB attributes above them, and then points each node's class link where
// the kernel would (as an absolute or a relative link), to a USB device outside the tree, or
// anywhere at all. The enumeration must end, report every node below the device root with
// printable hardware IDs, in hidraw order, give a device off USB no USB IDs, and never take
// USB IDs from outside the tree. The small parsers it uses are checked against plain models on
// the same input.
#include <cstdint>
#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FuzzInput.h"
#include "HidrawEnumerator.h"
#include "SysfsFiles.h"

namespace {

using VexoFuzz::FuzzInput;
using namespace VexoLib::platform::linux_backend;
namespace fs = std::filesystem;

const fs::path kUsbHub = "sys/devices/pci0000:00/0000:00:14.0/usb1";
const fs::path kUsbDevice = kUsbHub / "1-1";
const fs::path kInterfaces[] = {kUsbDevice / "1-1:1.0", kUsbDevice / "1-1:1.1"};
const fs::path kVirtual = "sys/devices/virtual/misc/uhid";
// A USB device beside the sysfs tree, where no walk of it may look.
const fs::path kOutsideDevice = "outside/1-9";
const fs::path kOutsideHid = kOutsideDevice / "1-9:1.0" / "0003:04D8:F1C5.0009";

struct Node {
  std::string name;
  fs::path hidDevice;  // relative to the tree's root
};
const Node kNodes[] = {
    {"hidraw0", kInterfaces[0] / "0003:04D8:F1C5.0001"},
    {"hidraw1", kInterfaces[1] / "0003:04D8:F1C5.0002"},
    {"hidraw12", kVirtual / "0005:0001:0002.0003"},
};

// The tree, made at the first input and removed at exit. The removal follows no link: the
// links in the tree are removed as links.
class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "vexo-uevent-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    fs::create_directories(root_ / "dev");
    fs::create_directories(root_ / "sys" / "class" / "hidraw");
    for (const auto& node : kNodes) {
      const auto nodeDir = root_ / node.hidDevice / "hidraw" / node.name;
      fs::create_directories(nodeDir);
      fs::create_directory_symlink("../..", nodeDir / "device");
      fs::create_directory_symlink(nodeDir, ClassEntry(node));
      const auto outside = root_ / kOutsideHid / "hidraw" / node.name;
      fs::create_directories(outside);
      fs::create_directory_symlink("../..", outside / "device");
      Set(kOutsideHid / "hidraw" / node.name / "uevent", "DEVNAME=" + node.name + "\n");
    }
    Set(kOutsideHid / "uevent", "HID_ID=0003:000004D8:0000F1C5\n");
    Set(kOutsideDevice / "bcdDevice", "0100\n");
    Set(kOutsideDevice / "idVendor", "04d8\n");
    Set(kOutsideDevice / "bNumInterfaces", " 1\n");
  }
  ~Tree() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  [[nodiscard]] const fs::path& Root() const { return root_; }

  [[nodiscard]] fs::path ClassEntry(const Node& node) const {
    return root_ / "sys" / "class" / "hidraw" / node.name;
  }

  // Points the node's class link at `target`; no link when the system takes none.
  void Link(const Node& node, const std::string& target) const {
    std::error_code ec;
    fs::remove(ClassEntry(node), ec);
    fs::create_directory_symlink(target, ClassEntry(node), ec);
  }

  // Writes `text` to the file, or removes the file when there is none.
  void Set(const fs::path& relative, const std::optional<std::string>& text) const {
    const auto file = root_ / relative;
    if (text) {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << *text;
    } else {
      std::error_code ec;
      fs::remove(file, ec);
    }
  }

 private:
  fs::path root_;
};

// Pieces that make the deeper paths likely, beside raw bytes.
const std::string kDevNames[] = {"hidraw0", "hidraw1", "../hidraw0", "/dev/hidraw0", "a/b", "", ".",
                                 "hidraw0/..", std::string("hid\0raw", 7)};
const std::string kHidIds[] = {"0003:000004D8:0000F1C5", "0003:04d8:f1c5", " 3 :  4D8\t:F1C5 ",
                               "::", "0003:123456789:1", "0005:0001:0002", "0003:000004D8"};
const std::string kNumbers[] = {"0100", " 1\n", "2\n", "01", "ffffffff", "100000000", "", "-1", "0x10"};

std::string Pick(FuzzInput& in, const std::string* pieces, std::size_t count) {
  return in.Bool() ? pieces[in.Byte() % count] : in.Text(24);
}

// A uevent file: absent, raw bytes, or lines of which some carry the key.
std::optional<std::string> Uevent(FuzzInput& in, const char* key, const std::string* values,
                                  std::size_t count) {
  switch (in.Byte() % 4) {
    case 0: return std::nullopt;
    case 1: return in.Text(200);
    default: {
      std::string text;
      const std::size_t lines = in.Byte() % 4;
      for (std::size_t i = 0; i < lines; ++i) {
        text += in.Bool() ? std::string(key) + "=" + Pick(in, values, count) : in.Text(16);
        if (i + 1 < lines || in.Bool()) text += '\n';
      }
      return text;
    }
  }
}

std::optional<std::string> Attribute(FuzzInput& in) {
  switch (in.Byte() % 3) {
    case 0: return std::nullopt;
    case 1: return in.Text(40);
    default: return kNumbers[in.Byte() % std::size(kNumbers)];
  }
}

enum class LinkKind { Absolute, Relative, Outside, Fuzzed };

// Where a node's class link leads: where the kernel's link leads, written as the kernel writes
// it or as an absolute path; to the USB device outside the tree; or anywhere at all.
LinkKind LinkFor(FuzzInput& in, const Tree& tree, const Node& node) {
  const auto kind = static_cast<LinkKind>(in.Byte() % 4);
  const fs::path nodeDir = node.hidDevice / "hidraw" / node.name;
  switch (kind) {
    case LinkKind::Absolute: tree.Link(node, (tree.Root() / nodeDir).string()); break;
    case LinkKind::Relative: tree.Link(node, ("../.." / nodeDir.lexically_relative("sys")).string()); break;
    case LinkKind::Outside: tree.Link(node, ("../../.." / kOutsideHid / "hidraw" / node.name).string()); break;
    case LinkKind::Fuzzed: {
      const std::string text = in.Text(96);
      tree.Link(node, text.substr(0, text.find('\0')));
      break;
    }
  }
  return kind;
}

bool Printable(const std::string& text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The parsers' rules, written out plainly.
std::optional<std::uint32_t> NumberModel(std::string_view text, int base, std::size_t maxDigits) {
  const std::string_view space = " \t\r\n";
  while (!text.empty() && space.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && space.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const std::string_view digits = base == 16 ? "0123456789abcdef" : "0123456789";
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    const auto digit = digits.find(lower);
    if (digit == std::string_view::npos) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + digit;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> UeventModel(const std::string& text, const std::string& key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree tree;
  FUZZ_CHECK(!tree.Root().empty());
  FuzzInput in(data, size);

  const std::string text = in.Text(64);
  FUZZ_CHECK(ParseHex(text) == NumberModel(text, 16, 8));
  FUZZ_CHECK(ParseDecimal(text) == NumberModel(text, 10, 9));
  const std::string key = in.Bool() ? "HID_ID" : in.Text(4);
  if (!key.empty()) FUZZ_CHECK(UeventValue(text, key) == UeventModel(text, key));

  for (const auto& node : kNodes) {
    tree.Set(node.hidDevice / "hidraw" / node.name / "uevent",
             Uevent(in, "DEVNAME", kDevNames, std::size(kDevNames)));
    tree.Set(node.hidDevice / "uevent", Uevent(in, "HID_ID", kHidIds, std::size(kHidIds)));
  }
  tree.Set(kUsbHub / "bcdDevice", Attribute(in));
  tree.Set(kUsbHub / "idVendor", Attribute(in));
  tree.Set(kUsbDevice / "bcdDevice", Attribute(in));
  tree.Set(kUsbDevice / "idVendor", Attribute(in));
  tree.Set(kUsbDevice / "bNumInterfaces", Attribute(in));
  for (const auto& iface : kInterfaces) tree.Set(iface / "bInterfaceNumber", Attribute(in));
  std::vector<LinkKind> links;
  for (const auto& node : kNodes) links.push_back(LinkFor(in, tree, node));

  const fs::path devRoot = tree.Root() / "dev";
  const auto found = HidrawEnumerator((tree.Root() / "sys").string(), devRoot.string()).Enumerate();
  FUZZ_CHECK(found.size() <= std::size(kNodes));
  std::size_t next = 0;  // the nodes come in hidraw order, each once
  for (const auto& iface : found) {
    while (next < std::size(kNodes) && kNodes[next].name != iface.name) ++next;
    FUZZ_CHECK(next < std::size(kNodes));
    const LinkKind link = links[next];
    const Node& node = kNodes[next++];

    const fs::path below = fs::path(iface.path).lexically_normal().lexically_relative(devRoot);
    FUZZ_CHECK(!below.empty() && below != "." && *below.begin() != "..");
    FUZZ_CHECK(iface.path.find('\0') == std::string::npos);

    const auto& ids = iface.hardwareIds;
    FUZZ_CHECK(ids.size() == 2 || ids.size() == 3);
    for (const auto& id : ids) FUZZ_CHECK(Printable(id));
    FUZZ_CHECK(ids.back() == "HID_DEVICE");
    FUZZ_CHECK(ids.front().rfind("HID\\VID_", 0) == 0);
    const bool virtualDevice = node.hidDevice.string().rfind(kVirtual.string(), 0) == 0;
    if (virtualDevice && link != LinkKind::Fuzzed && link != LinkKind::Outside) {
      FUZZ_CHECK(ids.size() == 2);
    }
    if (link == LinkKind::Outside) FUZZ_CHECK(ids.size() == 2);
  }
  return 0;
}
