// The opener without a platform: it records every address it is given and
// answers with a settable result (true unless told otherwise).
#pragma once

#include "engine/platform/UrlOpener.h"

#include <string>
#include <vector>

namespace eng {

class NullUrlOpener : public UrlOpener {
  public:
    bool open(const std::string& url) override;

    const std::vector<std::string>& opened() const { return opened_; }
    void setResult(bool result) { result_ = result; }

  private:
    std::vector<std::string> opened_;
    bool result_ = true;
};

} // namespace eng
