#include "edit/proposals/proposal.hpp"

#include "json/quote.hpp"

namespace velmora::edit::proposals {

ProposalError ProposalError::not_found(std::string_view id) {
  ProposalError out;
  out.kind = Kind::NotFound;
  out.text = std::string(id);
  return out;
}

ProposalError ProposalError::stale(std::vector<std::string> labels) {
  ProposalError out;
  out.kind = Kind::Stale;
  out.targets = std::move(labels);
  return out;
}

ProposalError ProposalError::invalid(std::string message) {
  ProposalError out;
  out.kind = Kind::Invalid;
  out.text = std::move(message);
  return out;
}

std::string ProposalError::display() const {
  switch (kind) {
    case Kind::Deck:
      return deck.display();
    case Kind::NotFound:
      return "no proposal " + text;
    case Kind::Stale: {
      std::string message = "stale proposal targets: [";
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i > 0) message += ", ";
        json::append_quoted(message, targets[i]);
      }
      return message + "]";
    }
    case Kind::Invalid:
      return "invalid proposal: " + text;
  }
  return text;
}

json::Result<ProposalRequest> parse_proposal_request(std::string_view text) {
  return json::parse_json<ProposalRequest>(text);
}

void write_proposal_json(std::string& out, const Proposal& proposal) { json::write_json(out, proposal); }

void write_proposal_preview_json(std::string& out, const ProposalPreview& preview) { json::write_json(out, preview); }

}  // namespace velmora::edit::proposals
