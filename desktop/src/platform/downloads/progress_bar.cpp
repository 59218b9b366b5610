/*
 * Writes byte counts in French and runs the bar at the foot of a window that follows one transfer.
 * show() stores the counts, moves the bar and rewrites the status line. A timer started by the
 * constructor rewrites that line each second from the stored counts, so the waiting text can
 * appear even while nothing calls show().
 */
#include "platform/downloads/progress_bar.hpp"

#include <cstdio>

#include "platform/core/fill_text.hpp"
#include "platform/window/foot_bar.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kCancel = "Annuler";

}  // namespace

// Divides by 1000 until the value fits its unit, then writes one decimal: 12 345 becomes 12.345,
// hence "12,3 ko". Past the last unit the number just grows, as in "5000,0 To".
std::string french_size(std::uint64_t bytes) {
  // French keeps the singular for 0 and 1: "0 octet", "1 octet", "2 octets".
  if (bytes < 1000) return std::to_string(bytes) + (bytes < 2 ? " octet" : " octets");
  const char* units[] = {"ko", "Mo", "Go", "To"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Rounded as it is shown: 999 950 octets is "1,0 Mo", not "1000,0 ko".
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  // snprintf follows the process locale, so the separator may be a comma already; only a dot needs
  // replacing.
  if (const auto dot = out.find('.'); dot != std::string::npos) out[dot] = ',';
  return out + "\u00a0" + units[unit];
}

ProgressBar::ProgressBar(GtkOverlay* overlay, const std::string& name, std::function<void()> cancel)
    : on_cancel_(std::move(cancel)) {
  // Labels, not the bar's own text: they take the notification's colours, readable in either theme.
  GtkWidget* title = gtk_label_new(name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "heading");
  status_ = GTK_LABEL(gtk_label_new(nullptr));
  gtk_label_set_xalign(status_, 0);
  bar_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_size_request(column, 360, -1);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(column), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(status_), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(bar_), FALSE, FALSE, 0);
  cancel_ = GTK_BUTTON(gtk_button_new_with_label(kCancel));
  gtk_widget_set_valign(GTK_WIDGET(cancel_), GTK_ALIGN_CENTER);
  g_signal_connect(cancel_, "clicked", G_CALLBACK(&ProgressBar::on_cancel), this);
  box_ = add_foot_bar(overlay, {column, GTK_WIDGET(cancel_)});
  tick_ = g_timeout_add_seconds(1, &ProgressBar::on_tick, this);
}

ProgressBar::~ProgressBar() {
  if (tick_) g_source_remove(tick_);
  g_signal_handlers_disconnect_by_data(cancel_, this);
  remove_foot_bar(box_.get());
}

void ProgressBar::show(std::uint64_t received, std::uint64_t total) {
  // Only a changed count restarts the wait; showing the same count again does not.
  if (received != received_) last_byte_ = std::chrono::steady_clock::now();
  received_ = received;
  total_ = total;
  // The fraction is held at 1 in case more comes than the total announced; with no total the bar
  // can only pulse.
  if (total_ > 0) gtk_progress_bar_set_fraction(bar_, std::min(1.0, static_cast<double>(received_) / total_));
  else gtk_progress_bar_pulse(bar_);
  update_text();
  gtk_widget_show(box_.get());
}

std::string ProgressBar::status() const { return gtk_label_get_text(status_); }

void ProgressBar::update_text() {
  std::string text = french_size(received_);
  if (total_ > 0) {
    // Floored: "100 %" only once everything has come.
    const auto percent = std::min<std::uint64_t>(100, received_ * 100 / total_);
    text = fill_text(kProgressOf, {text, french_size(total_), std::to_string(percent)});
  }
  // The waiting text wraps whatever was built above, with or without a total, so the counts stay
  // readable.
  if (std::chrono::steady_clock::now() - last_byte_ >= kStalledAfter) text = fill_text(kProgressStalled, {text});
  gtk_label_set_text(status_, text.c_str());
}

gboolean ProgressBar::on_tick(gpointer data) {
  static_cast<ProgressBar*>(data)->update_text();
  // Keeps the timer, and so tick_, valid until the destructor removes it.
  return G_SOURCE_CONTINUE;
}

void ProgressBar::on_cancel(GtkButton*, gpointer data) {
  // A copy: cancelling may end the download, and this bar with it, before the call returns.
  const auto cancel = static_cast<ProgressBar*>(data)->on_cancel_;
  if (cancel) cancel();
}

}  // namespace celdor::platform
