#include "pptx/xml/writer.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <vector>

namespace velmora::pptx::xml {

namespace {

// Where the writer puts its text: a string, a byte buffer, or a count of the
// bytes alone, so that a buffer can be sized exactly before it is filled.
struct CountingOutput {
  std::size_t size = 0;
  void append(std::string_view s) { size += s.size(); }
  void push_back(char) { ++size; }
};

// Fills a buffer sized by a count made before.
struct ByteOutput {
  std::uint8_t* at;
  void append(std::string_view s) {
    if (s.empty()) return;
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  }
  void push_back(char c) { *at++ = static_cast<std::uint8_t>(c); }
};

template <class Output>
void escape_into(std::string_view text, bool attribute, Output& out) {
  std::size_t run = 0;  // start of the pending unescaped run
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char* rep = nullptr;
    switch (c) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '\r':
        rep = "&#xD;";
        break;
      case '"':
        rep = attribute ? "&quot;" : nullptr;
        break;
      case '\t':
        rep = attribute ? "&#x9;" : nullptr;
        break;
      case '\n':
        rep = attribute ? "&#xA;" : nullptr;
        break;
      default:
        break;
    }
    if (!rep) continue;
    out.append(text.substr(run, i - run));
    out.append(rep);
    run = i + 1;
  }
  out.append(text.substr(run));
}

template <class Output>
void write_start(const XmlElement& e, Output& out) {
  out.push_back('<');
  out.append(e.name);
  for (const auto& [name, value] : e.attributes) {
    out.push_back(' ');
    out.append(name);
    out.append("=\"");
    escape_into(value, true, out);
    out.push_back('"');
  }
}

template <class Output>
void write_element_into(const XmlElement& element, Output& out) {
  struct Frame {
    const XmlElement* element;
    std::size_t next;
  };
  write_start(element, out);
  if (element.children.empty()) {
    out.append("/>");
    return;
  }
  out.push_back('>');
  std::vector<Frame> stack{{&element, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.element->children.size()) {
      out.append("</");
      out.append(f.element->name);
      out.push_back('>');
      stack.pop_back();
      continue;
    }
    const XmlNode& node = f.element->children[f.next++];
    if (const XmlName* t = node.text()) {
      escape_into(*t, false, out);
      continue;
    }
    const XmlElement& child = *node.element();
    write_start(child, out);
    if (child.children.empty()) {
      out.append("/>");
    } else {
      out.push_back('>');
      stack.push_back({&child, 0});
    }
  }
}

template <class Output>
void write_document_into(const XmlElement& element, Output& out) {
  out.append(kXmlDeclaration);
  out.append("\r\n");
  write_element_into(element, out);
}

}  // namespace

void escape_xml_text(std::string_view text, bool attribute, std::string& out) { escape_into(text, attribute, out); }

void write_xml_element(const XmlElement& element, std::string& out) { write_element_into(element, out); }

std::string to_xml_fragment(const XmlElement& element) {
  std::string out;
  write_xml_element(element, out);
  return out;
}

std::string to_xml_document(const XmlElement& element) {
  std::string out;
  write_document_into(element, out);
  return out;
}

std::vector<std::uint8_t> to_xml_document_bytes(const XmlElement& element) {
  CountingOutput counted;
  write_document_into(element, counted);
  std::vector<std::uint8_t> bytes(counted.size);
  ByteOutput out{bytes.data()};
  write_document_into(element, out);
  return bytes;
}

namespace {

constexpr std::string_view kPresentationMlMain = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr std::string_view kDrawingMlMain = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Splits at Unicode White_Space, dropping empty pieces.
std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const std::int32_t n = static_cast<std::int32_t>(s.size());
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n;) {
    std::int32_t at = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      if (at > start) pieces.push_back(s.substr(start, at - start));
      start = i;
    }
  }
  if (n > start) pieces.push_back(s.substr(start));
  return pieces;
}

}  // namespace

bool choice_prefix_understood(const XmlElement& choice, const XmlElement& alternate_content, std::string_view prefix) {
  std::string name = "xmlns:";
  name.append(prefix);
  const XmlName* uri = attribute(choice, name);
  if (!uri) uri = attribute(alternate_content, name);
  return uri && (*uri == kPresentationMlMain || *uri == kDrawingMlMain);
}

std::optional<std::size_t> select_alternate_content(const XmlElement& alternate_content) {
  std::optional<std::size_t> fallback;
  for (std::size_t i = 0; i < alternate_content.children.size(); ++i) {
    const XmlElement* child = alternate_content.children[i].element();
    if (!child) continue;
    std::string_view local = local_name(child->name);
    if (local == "Choice") {
      const XmlName* requires_attr = attribute(*child, "Requires");
      if (!requires_attr) continue;
      auto prefixes = split_white_space(*requires_attr);
      if (prefixes.empty()) continue;
      bool all = true;
      for (std::string_view prefix : prefixes) all = all && choice_prefix_understood(*child, alternate_content, prefix);
      if (all) return i;
    } else if (local == "Fallback" && !fallback) {
      fallback = i;
    }
  }
  return fallback;
}

}  // namespace velmora::pptx::xml
