// The library model's edits: each decides whether anything is to be done, records its undo step,
// writes through the Store and raises its notice.
#include <algorithm>
#include <unordered_set>

#include "library/util/unicode.h"
#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"
#include "ui/model/model_notices.h"

namespace model {

namespace {

std::string trimmed(std::string_view text) {
  return util::unicode::trim(text);
}

// Whether every item of `ids` that the library holds is already as the edit would make it
// (`is_so`), so that the edit would change nothing; true too when it holds none of them.
template <class IsSo>
bool already_so(const records::Library& lib, const std::vector<std::string>& ids, IsSo is_so) {
  // An id the library doesn't hold counts as done, and an empty list is true, so an edit given no
  // ids stops here with no undo step. One item still to change is enough for the edit to go ahead
  // with the whole list: with one of two items trashed, trash() still passes both ids on.
  return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
    const records::Item* item = lib.item(id);
    return !item || is_so(*item);
  });
}

}  // namespace

void LibraryModel::move_items(const std::vector<std::string>& ids, const std::string& collection_id,
                              ModelContext& cx) {
  records::LibraryPtr lib = library();
  // home_id may be empty. An item with no home never equals `collection_id`, so it counts as still
  // to be moved.
  if (already_so(*lib, ids, [&](const records::Item& item) {
        return lib->home_id(item.id) == collection_id;
      })) {
    return;
  }
  // An unknown collection only leaves the notice without a name; the move still goes to the Store,
  // whose status decides what is shown.
  const records::Collection* collection = lib->collection(collection_id);
  std::string name = collection ? collection->name : std::string();
  // The step is recorded before the write because its snapshot must hold the homes the items have
  // now. The other edits here that record a step keep the same order.
  record_undo("Move", ids, {}, {.home = true});
  if (report_store_error(store_.move_to_collection(ids, collection_id), cx)) {
    undo_toast(moved_notice(ids.size(), name), cx);
  }
}

void LibraryModel::trash(const std::vector<std::string>& ids, ModelContext& cx) {
  if (already_so(*library(), ids, [](const records::Item& item) { return !item.live(); })) return;
  record_undo("Move to Trash", ids, {}, {.trash = true});
  if (report_store_error(store_.set_trashed(ids, true), cx)) {
    undo_toast(trashed_notice(ids.size()), cx);
  }
}

void LibraryModel::restore(const std::vector<std::string>& ids, ModelContext& cx) {
  if (already_so(*library(), ids, [](const records::Item& item) { return item.live(); })) return;
  // Restoring covers the same `trash` part as trashing, so undoing it puts back whichever trash
  // state each item had.
  record_undo("Restore", ids, {}, {.trash = true});
  if (report_store_error(store_.set_trashed(ids, false), cx)) {
    undo_toast(restored_notice(ids.size()), cx);
  }
}

void LibraryModel::set_hidden(const std::vector<std::string>& ids, bool hidden, ModelContext& cx) {
  // The hidden state is kept as an optional `hiddenAt`, so only its presence is compared with the
  // flag asked for.
  if (already_so(*library(), ids,
                 [&](const records::Item& item) { return item.hiddenAt.has_value() == hidden; })) {
    return;
  }
  record_undo(hidden ? "Hide" : "Show", ids, {}, {.hidden = true});
  if (report_store_error(store_.set_hidden(ids, hidden), cx)) {
    undo_toast(std::string(hidden_notice(hidden)), cx);
  }
}

void LibraryModel::set_favourite(const std::vector<std::string>& ids, bool favourite,
                                 ModelContext& cx) {
  if (already_so(*library(), ids,
                 [&](const records::Item& item) { return item.favourite == favourite; })) {
    return;
  }
  record_undo(favourite ? "Favourite" : "Unfavourite", ids, {}, {.favourite = true});
  if (report_store_error(store_.set_favourite(ids, favourite), cx)) {
    // A plain notice, unlike the undo_toast of the edits above, though the undo step is recorded
    // all the same.
    toast(std::string(favourite_notice(favourite)), cx);
  }
}

void LibraryModel::rename_item(const std::string& id, const std::string& title, ModelContext& cx) {
  records::LibraryPtr lib = library();
  const records::Item* item = lib->item(id);
  if (!item) return;
  // An untitled item is compared by the title it is shown under, so confirming a rename box
  // unchanged doesn't turn that shown title into a stored one. An empty title isn't stopped here,
  // unlike an empty name in rename_collection.
  const std::string& current = item->title ? *item->title : item->display_title;
  if (trimmed(title) == current) return;
  record_undo("Rename", {id}, {}, {.title = true});
  report_store_error(store_.set_title(id, title), cx);
}

void LibraryModel::set_note(const std::string& id, const std::string& note, ModelContext& cx) {
  // An editing state that lives for this one call carries no earlier step over, so separate calls
  // don't merge into one undo step.
  NoteEditing once;
  set_note(id, note, once, NoteWrite::Left, cx);
}

// Writes the note, and the title where it follows the note, and joins the writes of one typing
// session into one undo step through `editing`, which the caller must keep between calls. True
// means the note now stands as asked, also when nothing had to change; false means the item is
// unknown or the note wasn't written.
bool LibraryModel::set_note(const std::string& id, const std::string& note, NoteEditing& editing,
                            NoteWrite write, ModelContext& cx) {
  records::LibraryPtr lib = library();  // keeps `item` alive across the writes
  const records::Item* item = lib->item(id);
  if (!item) return false;
  const std::string current = item->note.value_or("");
  // Text still being typed keeps its outer spaces, so "milk " differs from "milk" and is written.
  // A note that was left is compared trimmed, and there the two are equal.
  const std::string stored = write == NoteWrite::Typed ? note : trimmed(note);
  if (stored == current) return true;
  // Only the outer spaces differ, as from "milk" to "milk ". Such a write is made, but takes no
  // undo step and leaves the title alone.
  const bool ends_only = trimmed(stored) == trimmed(current);
  const auto step = std::find_if(undo_.begin(), undo_.end(),
                                 [&](const UndoEntry& e) { return e.serial == editing.step; });
  // The session's step can still be used if it is in the list and no later step covers this item's
  // note. With steps 5 (note of A) and 6 (note of B), typing on in A stays in step 5; had 6 been
  // for A, a new step would be taken. The order of the tests matters: std::next may not be applied
  // to the end of the list.
  const bool stepped =
      editing.step && step != undo_.end() &&
      std::none_of(std::next(step), undo_.end(), [&](const UndoEntry& e) {
        return e.snapshot.parts.note &&
               std::any_of(e.snapshot.items.begin(), e.snapshot.items.end(),
                           [&](const store::ItemState& state) { return state.id == id; });
      });
  if (!stepped && !ends_only) {
    // Decided from the item as it was before the step's first write and kept for the whole step:
    // the title follows if there is none, or if it is just what text_title makes of the old note.
    // A title that differs from that is kept.
    editing.title_follows =
        !item->title || (item->note && *item->title == ingest::text_title(*item->note));
    // The title is part of the step because the write below may change it along with the note.
    editing.step = record_undo("Edit Note", {id}, {}, {.title = true, .note = true});
    // The note another window was typing is brought back as if that window had left it.
    if (editing.step) {
      for (store::ItemState& state : undo_.back().snapshot.items) {
        if (state.note) state.note = trimmed(*state.note);
        // A note of nothing but spaces trims to empty and is brought back as no note at all.
        if (state.note && state.note->empty()) state.note.reset();
      }
    }
  }
  util::Status outcome =
      write == NoteWrite::Typed ? store_.set_typed_note(id, note) : store_.set_note(id, note);
  // Taken before `outcome` is replaced by the title's status: a title that fails is reported, but
  // the caller still hears that the note was written.
  const bool written = outcome.ok();
  if (written && !ends_only && editing.title_follows && item->kind == records::ItemKind::Text) {
    outcome = store_.set_title(id, ingest::text_title(note));
  }
  report_store_error(outcome, cx);
  return written;
}

void LibraryModel::add_tag(const std::string& id, const std::string& name, ModelContext& cx) {
  const std::string wanted = trimmed(name);
  if (wanted.empty() || !library()->item(id)) return;
  // Tag names are one name whatever their case: "SUNSET" is the item's "sunset".
  const std::vector<records::Tag> tags = library()->tags_for(id);
  if (std::any_of(tags.begin(), tags.end(), [&](const records::Tag& tag) {
        return records::same_tag_name(tag.name, wanted);
      })) {
    return;
  }
  record_undo("Add Tag", {id}, {}, {.tags = true});
  auto added = store_.add_tag(id, name);
  report_store_error(added.ok() ? util::ok_status() : util::Status(added.error()), cx);
}

void LibraryModel::remove_tag(const std::string& id, const std::string& tag_id, ModelContext& cx) {
  const std::vector<records::TagLink>* links = library()->links_of(id);
  // No links at all and no link to this tag end the same way, without an undo step.
  if (!links || std::none_of(links->begin(), links->end(),
                             [&](const records::TagLink& link) { return link.tagId == tag_id; })) {
    return;
  }
  record_undo("Remove Tag", {id}, {}, {.tags = true});
  report_store_error(store_.remove_tag(id, tag_id), cx);
}

void LibraryModel::pin_collection(const std::string& id, bool pinned, ModelContext& cx) {
  const records::Collection* collection = library()->collection(id);
  // Only a known collection already in the wanted state is skipped. An unknown id goes on to the
  // Store, and its status is reported.
  if (collection && collection->pinnedAt.has_value() == pinned) return;
  record_undo(pinned ? "Pin" : "Unpin", {}, {id}, {});
  report_store_error(store_.set_collection_pinned(id, pinned), cx);
}

void LibraryModel::move_collection(const std::string& id, const std::optional<std::string>& parent,
                                   ModelContext& cx) {
  const records::Collection* collection = library()->collection(id);
  // Both sides are optional, so two absent parents are equal and a collection without a parent
  // isn't moved to where it is.
  if (collection && collection->parentId == parent) return;
  record_undo("Move Collection", {}, {id}, {});
  report_store_error(store_.move_collection(id, parent), cx);
}

void LibraryModel::rename_collection(const std::string& id, const std::string& name,
                                     ModelContext& cx) {
  const records::Collection* collection = library()->collection(id);
  // A rename typed while the collection was deleted (in another window, or by another program)
  // renames nothing.
  if (!collection || !collection->live()) return;
  std::string wanted = trimmed(name);
  if (wanted == collection->name || wanted.empty()) return;
  record_undo("Rename Collection", {}, {id}, {});
  report_store_error(store_.rename_collection(id, name), cx);
}

std::optional<std::string> LibraryModel::create_collection(const std::string& name,
                                                           const std::optional<std::string>& parent,
                                                           ModelContext& cx) {
  // Creating records no undo step here. The Store's result is turned into a plain status for
  // reporting, and its string is handed back only on success.
  util::Result<std::string> created = store_.create_collection(name, parent);
  if (!report_store_error(created.ok() ? util::Status() : util::Status(created.error()), cx)) {
    return std::nullopt;
  }
  return *created;
}

void LibraryModel::delete_collection(const std::string& id, ModelContext& cx) {
  records::LibraryPtr lib = library();
  const records::Collection* collection = lib->collection(id);
  if (!collection) return;
  std::string name = collection->name;
  std::vector<std::string> subtree = lib->subtree(id);
  std::unordered_set<std::string> below(subtree.begin(), subtree.end());
  // The undo step needs every item whose home is in the subtree, not just those directly in `id`:
  // with B inside A, an item at home in B is listed when A is deleted. Items without a home are
  // passed over.
  std::vector<std::string> items;
  for (const records::ItemPtr& item : lib->items()) {
    auto home = lib->home_id(item->id);
    if (home && below.contains(*home)) items.push_back(item->id);
  }
  // Deleted already, with all it held.
  if (items.empty() && std::none_of(subtree.begin(), subtree.end(), [&](const std::string& c) {
        const records::Collection* member = lib->collection(c);
        return member && member->live();
      })) {
    return;
  }
  record_undo("Delete Collection", items, {id}, {.home = true});
  if (report_store_error(store_.delete_collection(id), cx)) {
    undo_toast(deleted_notice(name), cx);
  }
}

void LibraryModel::empty_trash(ModelContext& cx) {
  store::TakenTrash taken = store_.take_trash();
  // Counted before `taken` is moved into note_rows below, since it can't be relied on afterwards.
  const size_t said = taken.count();
  if (said == 0) {
    toast(std::string(kTrashAlreadyEmpty), cx);
  } else {
    toast(removed_notice(said), cx);
    note_rows(std::move(taken), said, cx);
  }
  // No report_store_error ends this method, so the observers are told here, whether or not there
  // was anything to remove.
  cx.notify();
}

void LibraryModel::set_canvas_positions(
    const std::string& board,
    const std::vector<std::pair<std::string, records::CanvasPos>>& positions, ModelContext& cx) {
  report_store_error(store_.set_canvas_positions(board, positions), cx);
}

void LibraryModel::record_open(const std::string& id, ModelContext& cx) {
  if (!library()->item(id)) return;
  // The context makes a failure say which item's opening could not be recorded.
  report_store_error(store_.record_open(id).context("record the opening of " + id), cx);
}

}  // namespace model
