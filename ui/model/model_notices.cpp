#include "ui/model/model_notices.h"

#include "ui/model/library_model.h"

namespace model {

std::string moved_notice(size_t n, std::string_view collection) {
  return "Moved " + count_items(n) + " to " + std::string(collection);
}

std::string trashed_notice(size_t n) {
  return "Moved " + count_items(n) + " to the Trash";
}

std::string restored_notice(size_t n) {
  return "Restored " + count_items(n);
}

std::string_view hidden_notice(bool hidden) {
  return hidden ? "Hidden from All" : "Shown in All Again";
}

std::string_view favourite_notice(bool favourite) {
  return favourite ? "Added to Favourites" : "Removed from Favourites";
}

std::string deleted_notice(std::string_view collection) {
  return "Deleted \u201c" + std::string(collection) + "\u201d";
}

std::string removed_notice(size_t n) {
  return "Removed " + count_items(n) + " for good";
}

std::string orlith_imported_notice(size_t n) {
  return "Imported " + count_items(n) + " from Orlith";
}

std::string import_failed_notice(std::string_view why) {
  return "Couldn't import: " + std::string(why);
}

std::string undid_notice(std::string_view label) {
  return "Undid " + std::string(label);
}

std::string added_notice(size_t n) {
  return "Added " + std::to_string(n) + " items";
}

}  // namespace model
