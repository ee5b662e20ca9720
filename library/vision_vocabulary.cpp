// The fixed English vocabulary of picture labels: everyday things a saved picture
// tends to show, in groups, each name lower case and used once.
#include "library/vision_labels.h"

namespace vision {

// The list is built on the first call, which C++ makes thread-safe, and the same one is returned
// until the program ends. Labeler::create copies it by default and makes one encoder call per
// name, so each addition lengthens that start. Confidences are shares of one softmax over the
// whole list, so changing any entry shifts the others: three equally good matches get 0.333 each,
// four get 0.25, and 21 get about 0.048, all under kLabelThreshold. A repeated name would split
// its own share in the same way. Order matters only for ties, where the earlier name comes first.
const std::vector<std::string>& label_vocabulary() {
  // clang-format off
  static const std::vector<std::string> kVocabulary = {
      // Animals
      "cat", "kitten", "dog", "puppy", "bird", "parrot", "owl", "eagle", "duck", "chicken", "horse",
      "cow", "pig", "sheep", "goat", "rabbit", "hamster", "mouse", "squirrel", "deer", "bear",
      "fox", "wolf", "lion", "tiger", "elephant", "giraffe", "zebra", "monkey", "panda", "kangaroo",
      "camel", "fish", "shark", "whale", "dolphin", "turtle", "frog", "snake", "lizard",
      "butterfly", "bee", "spider", "insect", "jellyfish", "crab",
      // Plants, landscapes and weather
      "flower", "rose", "sunflower", "tulip", "tree", "palm tree", "forest", "leaf", "grass",
      "cactus", "houseplant", "mushroom", "garden", "field", "mountain", "hill", "valley",
      "volcano", "desert", "beach", "ocean", "lake", "river", "waterfall", "island", "cave",
      "canyon", "glacier", "snow", "rain", "cloud", "sky", "sunset", "sunrise", "rainbow", "storm",
      "lightning", "moon", "starry sky", "fog", "rock",
      // Places and buildings
      "city", "skyline", "street", "road", "bridge", "tunnel", "building", "skyscraper", "house",
      "apartment", "cabin", "castle", "church", "temple", "tower", "lighthouse", "windmill", "barn",
      "farm", "village", "harbor", "airport", "train station", "park", "playground", "stadium",
      "museum", "library", "shop", "supermarket", "market", "restaurant", "cafe", "bar", "hotel",
      "office", "classroom", "kitchen", "bedroom", "bathroom", "living room", "staircase", "garage",
      "parking lot", "construction site", "ruins", "monument", "statue", "fountain",
      // Food and drink
      "food", "breakfast", "pizza", "burger", "sandwich", "hot dog", "salad", "soup", "pasta",
      "noodles", "sushi", "rice", "bread", "cake", "cupcake", "cookie", "donut", "ice cream",
      "chocolate", "candy", "fruit", "apple", "banana", "orange", "lemon", "strawberry", "grapes",
      "watermelon", "cherry", "pineapple", "vegetable", "tomato", "carrot", "potato", "corn", "egg",
      "cheese", "steak", "coffee", "tea", "juice", "wine", "beer", "cocktail", "bottle",
      // Vehicles
      "car", "truck", "bus", "van", "taxi", "motorcycle", "bicycle", "scooter", "train", "tram",
      "boat", "sailboat", "ship", "airplane", "helicopter", "rocket", "tractor",
      // Home and everyday things
      "chair", "sofa", "table", "desk", "bed", "lamp", "clock", "mirror", "window", "door",
      "curtain", "carpet", "shelf", "bookshelf", "vase", "candle", "pillow", "blanket", "towel",
      "cup", "mug", "plate", "bowl", "glass", "spoon", "fork", "knife", "teapot", "bag", "backpack",
      "suitcase", "umbrella", "wallet", "key", "box", "basket", "toy", "teddy bear", "doll",
      "balloon", "gift", "tool", "hammer", "scissors", "pen", "pencil", "notebook", "book",
      "magazine", "newspaper", "envelope", "money", "coin",
      // Clothing and accessories
      "shirt", "t-shirt", "dress", "jacket", "coat", "sweater", "jeans", "skirt", "shoe", "sneaker",
      "boot", "hat", "cap", "glasses", "sunglasses", "watch", "ring", "necklace", "earrings",
      "scarf", "glove",
      // Technology
      "computer", "laptop", "keyboard", "computer mouse", "monitor", "phone", "smartphone",
      "tablet", "camera", "headphones", "speaker", "microphone", "television", "remote control",
      "game controller", "robot", "circuit board", "cable", "printer",
      // Documents and graphics
      "document", "page of text", "letter", "receipt", "invoice", "form", "menu", "ticket",
      "book cover", "map", "chart", "graph", "diagram", "spreadsheet", "screenshot", "website",
      "app interface", "source code", "logo", "icon", "sign", "poster", "flyer", "banner", "label",
      "barcode", "qr code", "calendar", "whiteboard", "handwriting", "sticky note", "slide",
      // Art and design
      "painting", "drawing", "sketch", "illustration", "cartoon", "comic", "anime", "pattern",
      "texture", "typography", "portrait", "selfie", "collage", "sculpture", "graffiti", "mural",
      "tattoo", "architecture", "interior design", "fashion", "3d render", "pixel art",
      // People and activities
      "person", "man", "woman", "child", "baby", "family", "group of people", "crowd", "couple",
      "wedding", "party", "concert", "dancer", "musician", "guitar", "piano", "violin", "drum",
      "athlete", "runner", "swimmer", "cyclist", "football", "soccer ball", "basketball", "tennis",
      "golf", "skiing", "surfing", "skateboard", "yoga", "gym", "hiking", "camping", "tent",
      "fireworks", "christmas tree",
  };
  // clang-format on
  return kVocabulary;
}

}  // namespace vision
