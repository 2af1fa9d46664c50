#!/usr/bin/env python3
"""Writes the placeholder artwork of the app bundle: plain shapes standing in for the designers' images.

Each image is drawn at 1x and 2x, at the size in points where the app shows it, from thick line segments
(antialiased by 4 x 4 supersampling) and written as an 8-bit RGBA PNG with nothing but the standard library.
The guide's pages carry their words in a small stroke font of capitals. Run from the repository root:

    python3 tools/artwork/make_placeholder_images.py

The images are committed under resources/; run again after changing a shape here.
"""

import math
import os
import struct
import zlib

WHITE = (255, 255, 255)
GREY = (162, 162, 162)
GREEN = (85, 183, 0)
ORANGE = (244, 153, 0)
RED = (230, 60, 50)
ORANGE_FILTER = (254, 102, 0)

# Backgrounds of the images that are cards or buttons rather than line drawings (RGBA).
FILLS = {
    "integral_bg": (255, 250, 240, 255),
    "photo_integral_01": (255, 250, 240, 255),
    "photo_integral_02": (255, 250, 240, 255),
    "icon_popview_ground": (255, 255, 255, 255),
    "icon_popview_save": (85, 183, 0, 255),
    "button_know": (244, 153, 0, 255),
    "icon_share": (85, 183, 0, 255),
    "share_sina": (230, 60, 50, 255),
    "share_wechat": (85, 183, 0, 255),
    "share_moments": (51, 153, 255, 255),
    "share_qq": (18, 150, 219, 255),
    "share_qzone": (254, 196, 0, 255),
    "share_mail": (90, 110, 130, 255),
    "share_sms": (76, 217, 100, 255),
    "img_head_mr2": (230, 230, 230, 255),
    "inputbox": (255, 255, 255, 255),
    "inputbox_c": (255, 255, 255, 255),
    "input-bar-flat": (250, 250, 250, 255),
    "input-bar-background": (235, 235, 235, 255),
    "location_btn_image": (255, 255, 255, 255),
    "map_enlargeBtn_image": (255, 255, 255, 255),
    "map_reduceBtn_image": (255, 255, 255, 255),
}

# Shapes the chat input bar's pictures share: the ring of a 36-point button, a smile in it, and the rounded
# frame of the hold-to-talk button.
CHAT_RING = [(18 + 15 * math.cos(math.radians(a)), 18 + 15 * math.sin(math.radians(a)),
              18 + 15 * math.cos(math.radians(a + 15)), 18 + 15 * math.sin(math.radians(a + 15)))
             for a in range(0, 360, 15)]
CHAT_SMILE = [(18 + 7 * math.cos(math.radians(a)), 19 + 7 * math.sin(math.radians(a)),
               18 + 7 * math.cos(math.radians(a + 20)), 19 + 7 * math.sin(math.radians(a + 20)))
              for a in range(20, 160, 20)]
CHAT_HOLD_FRAME = [(9, 5.5, 229, 5.5), (229, 5.5, 232.5, 9), (232.5, 9, 232.5, 36), (232.5, 36, 229, 39.5),
                   (229, 39.5, 9, 39.5), (9, 39.5, 5.5, 36), (5.5, 36, 5.5, 9), (5.5, 9, 9, 5.5)]

# name -> (folder under resources/, size in points, colour, [segments as (x0, y0, x1, y1) in points], width)
IMAGES = {
    # The city chooser's section arrows (18 x 11 points, on the right of each province's bar).
    "icon_arrow_down": ("images", (18, 11), GREY, [(2, 2, 9, 9), (9, 9, 16, 2)], 2),
    "icon_arrow_up": ("images", (18, 11), GREY, [(2, 9, 9, 2), (9, 2, 16, 9)], 2),
    # The avatar of a new profile before a picture is picked (80 x 80 points, drawn round): a head and shoulders.
    "icon_default_head": ("images", (80, 80), GREY, [(32, 22, 48, 22), (48, 22, 48, 40), (48, 40, 32, 40), (32, 40, 32, 22), (18, 66, 28, 50), (28, 50, 52, 50), (52, 50, 62, 66)], 3),
    # The back arrow of the navigation bar.
    "ic_actionbar_back": ("images", (12, 20), WHITE, [(10, 2, 2, 10), (2, 10, 10, 18)], 2.2),
    # The friends list's add button in the navigation bar: a plus.
    "icon_add": ("images", (20, 20), WHITE, [(10, 3, 10, 17), (3, 10, 17, 10)], 2.2),
    # The user card's buttons: a speech bubble for the chat, and the gender badge's female and male signs.
    "icon_sendmsg": ("images", (20, 20), WHITE, [(3, 4, 17, 4), (17, 4, 17, 13), (17, 13, 8, 13), (8, 13, 4, 17), (4, 17, 4, 13), (4, 13, 3, 13), (3, 13, 3, 4)], 2),
    "icon_girl": ("images", (14, 14), WHITE, [(4, 2, 10, 2), (10, 2, 10, 7), (10, 7, 4, 7), (4, 7, 4, 2), (7, 7, 7, 13), (4, 10, 10, 10)], 1.5),
    "icon_boy": ("images", (14, 14), WHITE, [(2, 6, 7, 6), (7, 6, 7, 12), (7, 12, 2, 12), (2, 12, 2, 6), (7, 6, 12, 1), (8, 1, 12, 1), (12, 1, 12, 5)], 1.5),
    # The close cross beside it.
    "ic_actionbar_delete": ("images", (20, 20), WHITE, [(4, 4, 16, 16), (16, 4, 4, 16)], 2.2),
    # The progress HUD's icons.
    "success": ("ProgressHUD.bundle", (28, 28), WHITE, [(4, 15, 11, 22), (11, 22, 24, 7)], 3),
    "error": ("ProgressHUD.bundle", (28, 28), WHITE, [(6, 6, 22, 22), (22, 6, 6, 22)], 3),
    # Tab icons: grey when not selected, green when selected.
    "tab_business_normal": ("images", (25, 25), GREY, [(3, 10, 22, 10), (5, 10, 5, 22), (20, 10, 20, 22), (5, 22, 20, 22), (3, 10, 12.5, 3), (12.5, 3, 22, 10)], 2),
    "tab_business_pressed": ("images", (25, 25), GREEN, [(3, 10, 22, 10), (5, 10, 5, 22), (20, 10, 20, 22), (5, 22, 20, 22), (3, 10, 12.5, 3), (12.5, 3, 22, 10)], 2),
    "tab_nearby_normal": ("images", (25, 25), GREY, [(12.5, 3, 5, 14), (5, 14, 12.5, 23), (12.5, 23, 20, 14), (20, 14, 12.5, 3)], 2),
    "tab_nearby_pressed": ("images", (25, 25), GREEN, [(12.5, 3, 5, 14), (5, 14, 12.5, 23), (12.5, 23, 20, 14), (20, 14, 12.5, 3)], 2),
    "tab_message_normal": ("images", (25, 25), GREY, [(3, 5, 22, 5), (22, 5, 22, 18), (22, 18, 8, 18), (8, 18, 4, 22), (3, 5, 3, 18)], 2),
    "tab_message_pressed": ("images", (25, 25), GREEN, [(3, 5, 22, 5), (22, 5, 22, 18), (22, 18, 8, 18), (8, 18, 4, 22), (3, 5, 3, 18)], 2),
    "tab_find_normal": ("images", (25, 25), GREY, [(4, 4, 21, 4), (21, 4, 21, 21), (21, 21, 4, 21), (4, 21, 4, 4), (9, 12.5, 16, 12.5)], 2),
    "tab_find_pressed": ("images", (25, 25), GREEN, [(4, 4, 21, 4), (21, 4, 21, 21), (21, 21, 4, 21), (4, 21, 4, 4), (9, 12.5, 16, 12.5)], 2),
    "tab_mine_normal": ("images", (25, 25), GREY, [(8, 4, 17, 4), (17, 4, 17, 12), (17, 12, 8, 12), (8, 12, 8, 4), (3, 22, 12.5, 15), (12.5, 15, 22, 22)], 2),
    "tab_mine_pressed": ("images", (25, 25), GREEN, [(8, 4, 17, 4), (17, 4, 17, 12), (17, 12, 8, 12), (8, 12, 8, 4), (3, 22, 12.5, 15), (12.5, 15, 22, 22)], 2),
    # The session banner's mark (20 x 20 points, left of its text): a warning triangle.
    "icon_send_fail": ("images", (20, 20), RED,
                       [(10, 2, 18.5, 17.5), (18.5, 17.5, 1.5, 17.5), (1.5, 17.5, 10, 2), (10, 7, 10, 12),
                        (10, 14.6, 10, 15)], 1.8),
    # The pull-to-refresh arrow, pointing down (the header turns it up while pulled far enough).
    "arrow": ("PullKit.bundle", (15, 40), GREY, [(7.5, 3, 7.5, 36), (2, 30, 7.5, 36), (13, 30, 7.5, 36)], 2),
    # The filter bar's tab arrows: closed, open, and closed on a chosen filter.
    "icon_zb_jb_2": ("images", (9, 9), GREY, [(1.5, 3, 4.5, 6), (4.5, 6, 7.5, 3)], 1.2),
    "icon_xl": ("images", (9, 9), ORANGE_FILTER, [(1.5, 6, 4.5, 3), (4.5, 3, 7.5, 6)], 1.2),
    "icon_xl2": ("images", (9, 9), ORANGE_FILTER, [(1.5, 3, 4.5, 6), (4.5, 6, 7.5, 3)], 1.2),
    # The check mark of the chosen row of a filter's drop-down list.
    "icon_filter_selected": ("images", (16, 12), ORANGE_FILTER, [(2, 6, 6, 10), (6, 10, 14, 2)], 1.8),
    # The prompt view's pictures: a cloud, and a signal struck through.
    "cloud": ("images", (42, 42), GREY,
              [(8, 30, 34, 30), (8, 30, 6, 24), (6, 24, 12, 18), (12, 18, 20, 12), (20, 12, 28, 14),
               (28, 14, 34, 20), (34, 20, 36, 26), (36, 26, 34, 30)], 2),
    "no_network": ("images", (42, 42), GREY,
                   [(8, 16, 21, 10), (21, 10, 34, 16), (13, 22, 21, 18), (21, 18, 29, 22), (21, 28, 21, 30),
                    (8, 34, 34, 8)], 2),
    # The empty list: a speech bubble.
    "bg_nomessage": ("images", (42, 42), GREY,
                     [(8, 10, 34, 10), (34, 10, 34, 28), (34, 28, 18, 28), (18, 28, 12, 34), (12, 34, 12, 28),
                      (12, 28, 8, 28), (8, 28, 8, 10)], 2),
    # A sender without an avatar of its own: a head and shoulders on a light disc.
    "img_head_mr2": ("images", (30, 30), GREY,
                     [(11, 6, 19, 6), (19, 6, 19, 14), (19, 14, 11, 14), (11, 14, 11, 6), (5, 26, 10, 19),
                      (10, 19, 20, 19), (20, 19, 25, 26)], 2),
    # The pop-up's cards, pictures and button backgrounds.
    # Drawn at the size the points pop-up shows them (240 x 160 and 240 x 298 points), so that they stay sharp.
    "integral_bg": ("images", (240, 160), ORANGE, [(20, 140, 220, 140)], 3),
    # The reward: a gift box with its lid, ribbon and bow.
    "photo_integral_01": ("images", (240, 298), ORANGE,
                          [(60, 130, 180, 130), (180, 130, 180, 240), (180, 240, 60, 240), (60, 240, 60, 130),
                           (50, 105, 190, 105), (190, 105, 190, 130), (50, 130, 50, 105), (120, 105, 120, 240),
                           (120, 105, 95, 80), (95, 80, 90, 100), (90, 100, 120, 105), (120, 105, 145, 80),
                           (145, 80, 150, 100), (150, 100, 120, 105)], 6),
    # Points: a coin with a star.
    "photo_integral_02": ("images", (240, 298), ORANGE,
                          [(120 + 60 * math.cos(math.radians(a)), 140 + 60 * math.sin(math.radians(a)),
                            120 + 60 * math.cos(math.radians(a + 10)), 140 + 60 * math.sin(math.radians(a + 10)))
                           for a in range(0, 360, 10)] +
                          [(120 + 32 * math.cos(math.radians(-90 + 144 * k)),
                            140 + 32 * math.sin(math.radians(-90 + 144 * k)),
                            120 + 32 * math.cos(math.radians(-90 + 144 * (k + 1))),
                            140 + 32 * math.sin(math.radians(-90 + 144 * (k + 1)))) for k in range(5)], 6),
    "icon_popview_ground": ("images", (30, 26), GREEN, [(2, 24, 28, 24)], 1),
    "icon_popview_merchants": ("images", (34, 32), GREEN, [(4, 28, 30, 28), (6, 28, 6, 14), (28, 28, 28, 14),
                                                          (4, 14, 17, 4), (17, 4, 30, 14)], 2),
    "icon_popview_save": ("images", (28, 8), WHITE, [], 1),
    "button_know": ("images", (100, 30), WHITE, [], 1),
    "icon_vouher_loading": ("images", (38, 34), GREEN, [(19, 6, 19, 17), (19, 17, 26, 22)], 2),
    "icon_vouher_sucess": ("images", (38, 34), GREEN, [(10, 17, 17, 24), (17, 24, 29, 10)], 2.5),
    "icon_vouher_fail": ("images", (38, 34), RED, [(12, 9, 26, 25), (26, 9, 12, 25)], 2.5),
    # A notice's picture while it loads or when it cannot be loaded: a framed landscape.
    "icon_failed_to_load": ("images", (60, 60), GREY,
                            [(8, 8, 52, 8), (52, 8, 52, 52), (52, 52, 8, 52), (8, 52, 8, 8), (12, 46, 24, 30),
                             (24, 30, 33, 40), (33, 40, 39, 34), (39, 34, 48, 46), (38, 18, 42, 18)], 2),
    # The image browser's loading spinner: three quarters of a ring with an arrowhead at its open end.
    "icon_refresh_loading": ("images", (50, 50), WHITE,
                             [(25 + 17 * math.cos(math.radians(a)), 25 + 17 * math.sin(math.radians(a)),
                               25 + 17 * math.cos(math.radians(a + 15)), 25 + 17 * math.sin(math.radians(a + 15)))
                              for a in range(0, 270, 15)] + [(25, 8, 31, 3), (25, 8, 31, 13)], 3),
    # The picture attached to every share: the app's signal mark.
    "icon_share": ("images", (57, 57), WHITE, [(14, 24, 28.5, 14), (28.5, 14, 43, 24), (19, 31, 28.5, 25),
                                               (28.5, 25, 38, 31), (28.5, 38, 28.5, 40)], 4),
    # The share panel's targets: a mark on the target's colour.
    "share_sina": ("images", (44, 44), WHITE, [(12, 26, 22, 16), (22, 16, 32, 26), (12, 26, 32, 26)], 3),
    "share_wechat": ("images", (44, 44), WHITE, [(10, 14, 30, 14), (30, 14, 30, 28), (30, 28, 10, 28),
                                                 (10, 28, 10, 14), (14, 28, 12, 33)], 2.5),
    "share_moments": ("images", (44, 44), WHITE, [(22, 10, 22, 34), (10, 22, 34, 22), (14, 14, 30, 30),
                                                  (30, 14, 14, 30)], 2.5),
    "share_qq": ("images", (44, 44), WHITE, [(16, 12, 28, 12), (28, 12, 30, 28), (30, 28, 14, 28),
                                             (14, 28, 16, 12), (14, 32, 30, 32)], 2.5),
    "share_qzone": ("images", (44, 44), WHITE, [(22, 9, 26, 18), (26, 18, 35, 19), (35, 19, 27, 25),
                                                (27, 25, 30, 34), (30, 34, 22, 28), (22, 28, 14, 34),
                                                (14, 34, 17, 25), (17, 25, 9, 19), (9, 19, 18, 18),
                                                (18, 18, 22, 9)], 2),
    "share_mail": ("images", (44, 44), WHITE, [(10, 14, 34, 14), (34, 14, 34, 30), (34, 30, 10, 30),
                                               (10, 30, 10, 14), (10, 14, 22, 23), (22, 23, 34, 14)], 2.5),
    "share_sms": ("images", (44, 44), WHITE, [(10, 12, 34, 12), (34, 12, 34, 28), (34, 28, 18, 28),
                                              (18, 28, 12, 34), (12, 34, 12, 28), (12, 28, 10, 28),
                                              (10, 28, 10, 12)], 2.5),
    # The WiFi-business header's marks: a thumb and a star, bright when set, grey when not.
    "icon_praise_normal": ("images", (30, 30), ORANGE, [(6, 14, 10, 14), (10, 14, 10, 26), (10, 26, 6, 26),
                                                       (6, 26, 6, 14), (10, 14, 15, 4), (15, 4, 18, 6),
                                                       (18, 6, 17, 12), (17, 12, 25, 12), (25, 12, 23, 26),
                                                       (23, 26, 10, 26)], 2),
    "icon_praise_disable": ("images", (30, 30), WHITE, [(6, 14, 10, 14), (10, 14, 10, 26), (10, 26, 6, 26),
                                                        (6, 26, 6, 14), (10, 14, 15, 4), (15, 4, 18, 6),
                                                        (18, 6, 17, 12), (17, 12, 25, 12), (25, 12, 23, 26),
                                                        (23, 26, 10, 26)], 2),
    "icon_star_normal": ("images", (30, 30), ORANGE, [(15, 3, 18.5, 11), (18.5, 11, 27, 12), (27, 12, 20.5, 18),
                                                     (20.5, 18, 22.5, 26.5), (22.5, 26.5, 15, 22), (15, 22, 7.5, 26.5),
                                                     (7.5, 26.5, 9.5, 18), (9.5, 18, 3, 12), (3, 12, 11.5, 11),
                                                     (11.5, 11, 15, 3)], 2),
    "icon_star_disable": ("images", (30, 30), WHITE, [(15, 3, 18.5, 11), (18.5, 11, 27, 12), (27, 12, 20.5, 18),
                                                      (20.5, 18, 22.5, 26.5), (22.5, 26.5, 15, 22), (15, 22, 7.5, 26.5),
                                                      (7.5, 26.5, 9.5, 18), (9.5, 18, 3, 12), (3, 12, 11.5, 11),
                                                      (11.5, 11, 15, 3)], 2),
    # A merchant without a logo of its own: a shop front.
    "icon_busine_head": ("images", (64, 64), GREY, [(12, 28, 52, 28), (16, 28, 16, 52), (48, 28, 48, 52),
                                                    (16, 52, 48, 52), (12, 28, 20, 14), (20, 14, 44, 14),
                                                    (44, 14, 52, 28), (28, 52, 28, 40), (28, 40, 36, 40),
                                                    (36, 40, 36, 52)], 3),
    # The kinds of offer: coupon, discount, gift.
    "icon_8quan": ("images", (40, 40), ORANGE, [(6, 10, 34, 10), (34, 10, 34, 30), (34, 30, 6, 30),
                                                (6, 30, 6, 10), (14, 10, 14, 30)], 2.5),
    "icon_8zhe": ("images", (40, 40), RED, [(10, 30, 30, 10), (10, 12, 14, 12), (26, 28, 30, 28)], 3),
    "icon_8zeng": ("images", (40, 40), GREEN, [(8, 16, 32, 16), (10, 16, 10, 32), (30, 16, 30, 32),
                                               (10, 32, 30, 32), (20, 16, 20, 32), (20, 16, 14, 8),
                                               (20, 16, 26, 8)], 2.5),
    # The small offer marks of a store row: coupon, discount, gift.
    "icon_quan": ("images", (16, 16), ORANGE, [(2, 4, 14, 4), (14, 4, 14, 12), (14, 12, 2, 12), (2, 12, 2, 4)], 1.5),
    "icon_zhe": ("images", (16, 16), RED, [(3, 13, 13, 3), (3, 4, 5, 4), (11, 12, 13, 12)], 1.5),
    "icon_zeng": ("images", (16, 16), GREEN, [(3, 7, 13, 7), (4, 7, 4, 14), (12, 7, 12, 14), (4, 14, 12, 14),
                                             (8, 7, 8, 14)], 1.5),
    # The other-shops list's another-batch icon: a ring with an arrowhead.
    "icon_change": ("images", (20, 20), GREEN,
                    [(10 + 7 * math.cos(math.radians(a)), 10 + 7 * math.sin(math.radians(a)),
                      10 + 7 * math.cos(math.radians(a + 30)), 10 + 7 * math.sin(math.radians(a + 30)))
                     for a in range(0, 300, 30)] + [(17, 10, 14, 7), (17, 10, 19, 6)], 1.5),
    # The pushed-message page's share button: an arrow rising out of a tray, white and, while pressed, grey.
    "ic_actionbar_share_normal": ("images", (22, 22), WHITE, [(11, 3, 11, 14), (6, 8, 11, 3), (11, 3, 16, 8),
                                                              (4, 12, 4, 19), (4, 19, 18, 19), (18, 19, 18, 12)], 2),
    "ic_actionbar_share_pressed": ("images", (22, 22), GREY, [(11, 3, 11, 14), (6, 8, 11, 3), (11, 3, 16, 8),
                                                              (4, 12, 4, 19), (4, 19, 18, 19), (18, 19, 18, 12)], 2),
    # The check mark of a chosen seller category's tile.
    "icon_subscription_selected": ("images", (20, 20), WHITE, [(4, 10, 8, 14), (8, 14, 16, 5)], 2.2),
    # The maps' pin (24 x 30 points, its tip on the place), and the same pin while selected.
    "locate_pin_nomimage": ("images", (24, 30), ORANGE, [(12, 28, 4, 12), (4, 12, 8, 4), (8, 4, 16, 4),
                                                          (16, 4, 20, 12), (20, 12, 12, 28)], 2.5),
    "locate_pin_selImage": ("images", (24, 30), RED, [(12, 28, 4, 12), (4, 12, 8, 4), (8, 4, 16, 4),
                                                       (16, 4, 20, 12), (20, 12, 12, 28), (10, 11, 14, 11)], 3),
    # The maps' 30 x 30 point buttons: locate (cross hairs in a ring), zoom in (a plus) and zoom out (a minus).
    "location_btn_image": ("images", (30, 30), GREY,
                           [(15 + 8 * math.cos(math.radians(a)), 15 + 8 * math.sin(math.radians(a)),
                             15 + 8 * math.cos(math.radians(a + 30)), 15 + 8 * math.sin(math.radians(a + 30)))
                            for a in range(0, 360, 30)] + [(15, 3, 15, 10), (15, 20, 15, 27), (3, 15, 10, 15),
                                                           (20, 15, 27, 15)], 2),
    "map_enlargeBtn_image": ("images", (30, 30), GREY, [(7, 15, 23, 15), (15, 7, 15, 23)], 2.5),
    "map_reduceBtn_image": ("images", (30, 30), GREY, [(7, 15, 23, 15)], 2.5),
    # The one-shop map's own marker of the user (16 x 16 points): a small ring.
    "userLocation_img_name": ("images", (16, 16), (30, 136, 229),
                              [(8 + 5 * math.cos(math.radians(a)), 8 + 5 * math.sin(math.radians(a)),
                                8 + 5 * math.cos(math.radians(a + 30)), 8 + 5 * math.sin(math.radians(a + 30)))
                               for a in range(0, 360, 30)], 2.5),
    # The arrow at the right end of the settings-like lists' rows.
    "icon_list_back": ("images", (27, 27), GREY, [(11, 7, 17.5, 13.5), (17.5, 13.5, 11, 20)], 2),
    # The settings rows' icons: a bin, WiFi waves, a speech bubble, a shared node and an "i".
    "icon_setting_cache": ("images", (24, 24), GREEN, [(4, 6, 20, 6), (9, 6, 9, 3), (9, 3, 15, 3), (15, 3, 15, 6),
                                                       (6, 6, 7, 21), (7, 21, 17, 21), (17, 21, 18, 6),
                                                       (10, 10, 10, 17), (14, 10, 14, 17)], 1.8),
    "icon_setting_tips": ("images", (24, 24), GREEN,
                          [(12 + r * math.cos(math.radians(a)), 19 + r * math.sin(math.radians(a)),
                            12 + r * math.cos(math.radians(a + 15)), 19 + r * math.sin(math.radians(a + 15)))
                           for r in (6, 11) for a in range(225, 315, 15)] + [(12, 19, 12, 19.5)], 1.8),
    "icon_setting_feedback": ("images", (24, 24), GREEN, [(3, 4, 21, 4), (21, 4, 21, 16), (21, 16, 10, 16),
                                                          (10, 16, 6, 21), (6, 21, 6, 16), (6, 16, 3, 16),
                                                          (3, 16, 3, 4), (7, 10, 17, 10)], 1.8),
    "icon_setting_share": ("images", (24, 24), GREEN, [(6, 12, 18, 5), (6, 12, 18, 19), (4, 12, 8, 12),
                                                       (16, 5, 20, 5), (16, 19, 20, 19)], 2.2),
    "icon_setting_about": ("images", (24, 24), GREEN, [(12, 6, 12, 7), (12, 10, 12, 19), (10, 19, 14, 19)], 2.2),
    # The own page: the bar button that opens the settings (a gear, white on the green bar, 22 x 22) and the icons
    # of its rows, "收藏的店铺" (a shop front) and "我的礼券" (a ticket), 24 x 24 like the settings rows'.
    "icon_set": ("images", (22, 22), WHITE,
                 [(11 + r * math.cos(math.radians(a)), 11 + r * math.sin(math.radians(a)),
                   11 + r * math.cos(math.radians(a + 20)), 11 + r * math.sin(math.radians(a + 20)))
                  for r in (4, 7) for a in range(0, 360, 20)] +
                 [(11 + 7 * math.cos(math.radians(a)), 11 + 7 * math.sin(math.radians(a)),
                   11 + 10 * math.cos(math.radians(a)), 11 + 10 * math.sin(math.radians(a))) for a in range(0, 360, 45)],
                 1.8),
    "icon_order": ("images", (24, 24), GREEN, [(3, 9, 21, 9), (3, 9, 5, 4), (5, 4, 19, 4), (19, 4, 21, 9),
                                               (5, 9, 5, 20), (19, 9, 19, 20), (5, 20, 19, 20), (10, 20, 10, 14),
                                               (10, 14, 14, 14), (14, 14, 14, 20)], 1.8),
    "icon_setting_shop": ("images", (24, 24), ORANGE, [(3, 6, 21, 6), (21, 6, 21, 10), (21, 14, 21, 18),
                                                       (21, 18, 3, 18), (3, 18, 3, 14), (3, 10, 3, 6),
                                                       (9, 8, 9, 9), (9, 11, 9, 12), (9, 14, 9, 15)], 1.8),
    # The About screen's logo: a V under the WiFi mark.
    "aboutus_velmologo": ("images", (240, 100), GREEN,
                          [(90, 30, 120, 90), (120, 90, 150, 30)] +
                          [(120 + r * math.cos(math.radians(a)), 40 + r * math.sin(math.radians(a)),
                            120 + r * math.cos(math.radians(a + 10)), 40 + r * math.sin(math.radians(a + 10)))
                           for r in (16, 30) for a in range(220, 320, 10)], 6),
    # The play mark over the tips screen's still picture.
    "icon_introduction_play": ("images", (60, 60), WHITE, [(22, 16, 22, 44), (22, 44, 44, 30), (44, 30, 22, 16)], 4),
    # The chat input bar's buttons (36 x 36 points), grey and, while pressed, green: a microphone for voice, the
    # keyboard the voice button shows in voice mode, a smiling face and a plus in a ring for the multimedia menu.
    "voice": ("images", (36, 36), GREY, CHAT_RING + [(15, 9, 21, 9), (21, 9, 21, 20), (21, 20, 15, 20), (15, 20, 15, 9),
                                                     (12, 17, 12, 21), (12, 21, 24, 21), (24, 21, 24, 17), (18, 21, 18, 27)], 1.8),
    "voice_HL": ("images", (36, 36), GREEN, CHAT_RING + [(15, 9, 21, 9), (21, 9, 21, 20), (21, 20, 15, 20), (15, 20, 15, 9),
                                                         (12, 17, 12, 21), (12, 21, 24, 21), (24, 21, 24, 17), (18, 21, 18, 27)], 1.8),
    "keyborad": ("images", (36, 36), GREY, CHAT_RING + [(9, 12, 27, 12), (27, 12, 27, 24), (27, 24, 9, 24), (9, 24, 9, 12),
                                                        (12, 16, 13, 16), (16, 16, 17, 16), (20, 16, 21, 16), (23, 16, 24, 16),
                                                        (13, 20, 23, 20)], 1.5),
    "face": ("images", (36, 36), GREY, CHAT_RING + [(13, 14, 13, 16), (23, 14, 23, 16)] + CHAT_SMILE, 1.8),
    "face_HL": ("images", (36, 36), GREEN, CHAT_RING + [(13, 14, 13, 16), (23, 14, 23, 16)] + CHAT_SMILE, 1.8),
    "multiMedia": ("images", (36, 36), GREY, CHAT_RING + [(18, 11, 18, 25), (11, 18, 25, 18)], 1.8),
    "multiMedia_HL": ("images", (36, 36), GREEN, CHAT_RING + [(18, 11, 18, 25), (11, 18, 25, 18)], 1.8),
    # The bar itself (320 x 45 flat, 320 x 40 classic): a hairline along its top over a plain fill, stretched
    # below its top cap; the classic bar's field cover is a rounded frame around the text view.
    "input-bar-flat": ("images", (320, 45), (210, 210, 210), [(0, 0.5, 320, 0.5)], 1),
    "input-bar-background": ("images", (320, 40), (180, 180, 180), [(0, 0.5, 320, 0.5)], 1),
    "input-field-cover": ("images", (230, 40), (190, 190, 190),
                          [(6, 3, 224, 3), (224, 3, 227, 6), (227, 6, 227, 34), (227, 34, 224, 37), (224, 37, 6, 37),
                           (6, 37, 3, 34), (3, 34, 3, 6), (3, 6, 6, 3)], 1),
    # The recording HUD (140 x 140 points): a microphone on its stand (50 x 99) ...
    "RecordingBkg": ("images", (50, 99), WHITE,
                     [(17, 10, 33, 10), (33, 10, 33, 52), (33, 52, 17, 52), (17, 52, 17, 10), (8, 40, 8, 56),
                      (8, 56, 17, 66), (17, 66, 33, 66), (33, 66, 42, 56), (42, 56, 42, 40), (25, 66, 25, 86),
                      (13, 86, 37, 86)], 3),
    # ... and a back arrow over a bin, for "release to cancel" (100 x 100).
    "RecordCancel": ("images", (100, 100), WHITE,
                     [(30, 40, 70, 40), (34, 40, 38, 86), (38, 86, 62, 86), (62, 86, 66, 40), (44, 48, 45, 78),
                      (56, 48, 55, 78), (42, 40, 42, 34), (42, 34, 58, 34), (58, 34, 58, 40), (24, 22, 40, 12),
                      (24, 22, 40, 30), (24, 22, 62, 22), (62, 22, 76, 30)], 3),
    # The photo detail screen's picture while a message's photo downloads (100 x 100 points, scaled to fill the
    # screen): a framed landscape.
    "placeholderImage": ("images", (100, 100), GREY,
                         [(10, 18, 90, 18), (90, 18, 90, 82), (90, 82, 10, 82), (10, 82, 10, 18), (14, 74, 38, 46),
                          (38, 46, 54, 64), (54, 64, 66, 52), (66, 52, 86, 74), (66, 30, 72, 30), (72, 30, 72, 36),
                          (72, 36, 66, 36), (66, 36, 66, 30)], 3),
}

# The message centre and hot-chat discovery.
IMAGES.update({
    # The messages tab's friends button in the navigation bar (22 x 22 points): two heads and shoulders.
    "icon_friend_list": ("images", (22, 22), WHITE,
                         [(5, 4, 10, 4), (10, 4, 10, 9), (10, 9, 5, 9), (5, 9, 5, 4), (1, 18, 4, 12), (4, 12, 11, 12),
                          (11, 12, 14, 18), (13, 6, 18, 6), (18, 6, 18, 11), (18, 11, 13, 11), (15, 14, 19, 14),
                          (19, 14, 21, 20)], 1.6),
    # The "新的朋友" row's avatar (48 x 48 points, drawn round): a head and shoulders with a plus beside it.
    "icon_new_friend": ("images", (48, 48), GREEN,
                        [(14, 10, 24, 10), (24, 10, 24, 22), (24, 22, 14, 22), (14, 22, 14, 10), (6, 40, 11, 29),
                         (11, 29, 27, 29), (27, 29, 32, 40), (37, 14, 37, 26), (31, 20, 43, 20)], 2.5),
    # The selection line under the chosen tab of hot-chat discovery (120 x 2 points, stretched after its left
    # 59 points to the tab's width).
    "img_fxrl_line_xz": ("images", (120, 2), ORANGE_FILTER, [(0, 1, 120, 1)], 2),
})

# The recording HUD's level indicator (18 x 61 points): "RecordingSignal001" shows one bar, "...008" all eight,
# from the bottom up, each bar wider than the one below.
for _level in range(1, 9):
    IMAGES["RecordingSignal00%d" % _level] = (
        "images", (18, 61), WHITE, [(2, 57 - 7 * k, 4 + 1.6 * k, 57 - 7 * k) for k in range(_level)], 3)

# The chat room's bar buttons (32 x 32 points, the picture 20 x 20 inside, white on the green bar): a bell, the
# bell struck through while the room is muted, and three dots for the option menu. The single-chat settings'
# clear row shows a bin (24 x 24). The active members' badges (30 x 16, right of each row): a crown for the
# room's owner, a shield for an administrator, a house for a member in the shop ("icon_outside") and an arrow
# leaving a wall for a member outside it ("icon_inside").
CHAT_ROOM_BELL = [(5, 15, 15, 15), (6, 15, 6, 9), (14, 15, 14, 9), (6, 9, 8, 5.5), (8, 5.5, 12, 5.5),
                  (12, 5.5, 14, 9), (9, 17.5, 11, 17.5), (10, 3, 10, 5.5)]
IMAGES.update({
    "icon_bell": ("images", (20, 20), WHITE, CHAT_ROOM_BELL, 1.8),
    "icon_shut_down": ("images", (20, 20), WHITE, CHAT_ROOM_BELL + [(3, 3, 17, 17)], 1.8),
    "icon_more": ("images", (20, 20), WHITE, [(4, 10, 4.5, 10), (10, 10, 10.5, 10), (16, 10, 16.5, 10)], 3),
    "icon_trash": ("images", (24, 24), GREY, [(4, 6, 20, 6), (9, 6, 9, 3), (9, 3, 15, 3), (15, 3, 15, 6),
                                               (6, 6, 7, 21), (7, 21, 17, 21), (17, 21, 18, 6), (10, 9, 10, 18),
                                               (14, 9, 14, 18)], 1.8),
    "icon_boss": ("images", (30, 16), ORANGE, [(8, 13, 22, 13), (8, 13, 7, 4), (7, 4, 11.5, 9), (11.5, 9, 15, 3),
                                               (15, 3, 18.5, 9), (18.5, 9, 23, 4), (23, 4, 22, 13)], 1.5),
    "icon_adminstrator": ("images", (30, 16), GREEN, [(10, 3, 20, 3), (20, 3, 20, 9), (20, 9, 15, 14),
                                                      (15, 14, 10, 9), (10, 9, 10, 3)], 1.5),
    "icon_outside": ("images", (30, 16), GREEN, [(8, 8, 15, 2), (15, 2, 22, 8), (10, 7, 10, 14), (20, 7, 20, 14),
                                                 (10, 14, 20, 14), (14, 14, 14, 10), (14, 10, 16, 10),
                                                 (16, 10, 16, 14)], 1.5),
    "icon_inside": ("images", (30, 16), GREY, [(6, 8, 20, 8), (16, 4, 20, 8), (20, 8, 16, 12), (24, 2, 24, 14)],
                    1.5),
})

# Full-screen backgrounds: name -> (folder, size in points, colour); filled without shapes.
BACKGROUNDS = {
    "img_bg_waiting": ("images", (320, 480), (31, 41, 42)),
    # The WiFi-business header's background while the merchant has no logo.
    "icon_busine_bg": ("images", (320, 215), (31, 41, 42)),
    "img_bg_waiting_568h": ("images", (320, 568), (31, 41, 42)),
    # The hairline over the seller subscription's buttons.
    "cell_line": ("images", (320, 1), (230, 230, 230)),
    "iPhoneNavigationBarBG": ("images", (320, 44), (31, 41, 42)),
    "iPhoneLandscapeNavigationBarBG": ("images", (480, 32), (31, 41, 42)),
    "iPhoneLandscapeNavigationBarBG-568h": ("images", (568, 32), (31, 41, 42)),
    "iPadNavigationBarBG": ("images", (768, 44), (31, 41, 42)),
    "iPadLandscapeNavigationBarBG": ("images", (1024, 44), (31, 41, 42)),
    # The tips screen's still picture, under its play mark.
    "introduction_still": ("images", (320, 250), (232, 244, 222)),
    # The alternative voucher row's ticket (300 x 104 points) and use button (56 x 40): orange for a voucher that
    # can be used or is in use, grey for an expired one; the button yellow, or white once it takes no touches.
    "bg_roll_orange": ("images", (300, 104), (244, 153, 0)),
    "bg_roll_gray": ("images", (300, 104), (170, 170, 170)),
    "bg_roll_yellow": ("images", (56, 40), (254, 196, 0)),
    "bg_roll_white": ("images", (56, 40), (255, 255, 255)),
    # A nearby home tile's pressed look (94 x 94 points, stretched over the wide head tile): a dark veil that
    # leaves the tile's colour, title and icon showing through.
    "icon_select_background": ("images", (94, 94), (0, 0, 0, 64)),
}


# A stroke font for the guide's words: each letter on a grid 4 wide and 6 high, as segments.
LETTERS = {
    "A": [(0, 6, 2, 0), (2, 0, 4, 6), (1, 4, 3, 4)],
    "B": [(0, 0, 0, 6), (0, 0, 3, 0), (3, 0, 4, 1.5), (4, 1.5, 3, 3), (0, 3, 3, 3), (3, 3, 4, 4.5), (4, 4.5, 3, 6),
          (3, 6, 0, 6)],
    "D": [(0, 0, 0, 6), (0, 0, 2.5, 0), (2.5, 0, 4, 2), (4, 2, 4, 4), (4, 4, 2.5, 6), (2.5, 6, 0, 6)],
    "E": [(4, 0, 0, 0), (0, 0, 0, 6), (0, 6, 4, 6), (0, 3, 3, 3)],
    "F": [(4, 0, 0, 0), (0, 0, 0, 6), (0, 3, 3, 3)],
    "H": [(0, 0, 0, 6), (4, 0, 4, 6), (0, 3, 4, 3)],
    "I": [(2, 0, 2, 6), (1, 0, 3, 0), (1, 6, 3, 6)],
    "L": [(0, 0, 0, 6), (0, 6, 4, 6)],
    "M": [(0, 6, 0, 0), (0, 0, 2, 3), (2, 3, 4, 0), (4, 0, 4, 6)],
    "N": [(0, 6, 0, 0), (0, 0, 4, 6), (4, 6, 4, 0)],
    "O": [(1, 0, 3, 0), (3, 0, 4, 1), (4, 1, 4, 5), (4, 5, 3, 6), (3, 6, 1, 6), (1, 6, 0, 5), (0, 5, 0, 1),
          (0, 1, 1, 0)],
    "R": [(0, 6, 0, 0), (0, 0, 3, 0), (3, 0, 4, 1), (4, 1, 4, 2), (4, 2, 3, 3), (3, 3, 0, 3), (2, 3, 4, 6)],
    "S": [(4, 0.5, 3.5, 0), (3.5, 0, 0.5, 0), (0.5, 0, 0, 0.5), (0, 0.5, 0, 2.5), (0, 2.5, 0.5, 3), (0.5, 3, 3.5, 3),
          (3.5, 3, 4, 3.5), (4, 3.5, 4, 5.5), (4, 5.5, 3.5, 6), (3.5, 6, 0.5, 6), (0.5, 6, 0, 5.5)],
    "T": [(0, 0, 4, 0), (2, 0, 2, 6)],
    "V": [(0, 0, 2, 6), (2, 6, 4, 0)],
    "W": [(0, 0, 1, 6), (1, 6, 2, 3), (2, 3, 3, 6), (3, 6, 4, 0)],
    "Y": [(0, 0, 2, 3), (4, 0, 2, 3), (2, 3, 2, 6)],
}


def words(text, centre_x, top, height):
    """Segments of `text` in the stroke font, `height` points high, centred on `centre_x`."""
    unit = height / 6
    advance = 6 * unit  # a letter and the gap after it
    width = len(text) * advance - 2 * unit
    x = centre_x - width / 2
    # A letter the font lacks would leave a gap that reads as another word ("S ARE"), so it stops the run.
    missing = sorted(set(text) - set(LETTERS) - {" "})
    if missing:
        raise ValueError("the stroke font has no %s for %r" % (", ".join(missing), text))
    segments = []
    for letter in text:
        for (x0, y0, x1, y1) in LETTERS.get(letter, []):
            segments.append((x + x0 * unit, top + y0 * unit, x + x1 * unit, top + y1 * unit))
        x += advance
    return segments


def ring(cx, cy, r, start=0, end=360, step=10):
    return [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)),
             cx + r * math.cos(math.radians(a + step)), cy + r * math.sin(math.radians(a + step)))
            for a in range(start, end, step)]


STAR = [(0.5, 0.1), (0.62, 0.37), (0.9, 0.4), (0.68, 0.6), (0.75, 0.88), (0.5, 0.73), (0.25, 0.88), (0.32, 0.6),
        (0.1, 0.4), (0.38, 0.37)]


def star(size, points=STAR):
    """A star outline of `size` points."""
    return [(x0 * size, y0 * size, x1 * size, y1 * size) for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])]


def star_corners(size, points=STAR):
    """The star's outline as a polygon of `size` points, to fill."""
    return [(x * size, y * size) for (x, y) in points]


def rating_stars(size, width):
    """A rating's whole star (filled orange) and half star (its left half filled orange, its right half the empty
    star's grey outline), as layers of SHAPES."""
    middle = size / 2
    whole = [("fill", ORANGE, star_corners(size), None, None), ("stroke", ORANGE, star(size), width, None)]
    half = [("fill", ORANGE, star_corners(size), None, ("left", middle)),
            ("stroke", GREY, star(size), width, ("right", middle)),
            ("stroke", ORANGE, star(size), width, ("left", middle))]
    return whole, half


STAR_14 = rating_stars(14, 1.4)
STAR_12 = rating_stars(12, 1.2)
HOLD_FRAME_CORNERS = [(x0, y0) for (x0, y0, _, _) in CHAT_HOLD_FRAME]

# Pictures made of layers over a clear ground, where a line drawing alone will not do: filled shapes, and parts
# drawn only on one side of an upright line. name -> (folder, size in points, [layers]); a layer is
# (kind "fill" or "stroke", colour, polygon corners or segments, stroke width or None, clip or None), a clip being
# ("left" or "right", x): only the part on that side of x is drawn.
SHAPES = {
    # The followed merchants' rating (14 x 14 points) and the category merchant list's (12 x 12): a whole star and
    # a half star.
    "icon_star_orange": ("images", (14, 14), STAR_14[0]),
    "icon_star_half": ("images", (14, 14), STAR_14[1]),
    "icon_xingxing_01": ("images", (12, 12), STAR_12[0]),
    "icon_xingxing_02": ("images", (12, 12), STAR_12[1]),
    # The hold-to-talk button (238 x 45 in the bar the chat screens show): a rounded frame, white inside and light
    # grey while held, and clear outside it, so that the bar's top line and the voice button's ring beside it show.
    "VoiceBtn_Black": ("images", (238, 45), [("fill", (255, 255, 255), HOLD_FRAME_CORNERS, None, None),
                                             ("stroke", (170, 170, 170), CHAT_HOLD_FRAME, 1, None)]),
    "VoiceBtn_BlackHL": ("images", (238, 45), [("fill", (220, 220, 220), HOLD_FRAME_CORNERS, None, None),
                                               ("stroke", (130, 130, 130), CHAT_HOLD_FRAME, 1, None)]),
}


IMAGES.update({
    # The vouchers' stamps (64 x 64 points, over the row's right end): a ring around a mark, green for a claimed
    # voucher (a tick), grey for a used one (a bar) and red for an expired one (a cross).
    "img_lq": ("images", (64, 64), GREEN, ring(32, 32, 28) + [(20, 33, 29, 42), (29, 42, 45, 23)], 3),
    "img_lq_ysy": ("images", (64, 64), GREY, ring(32, 32, 28) + [(18, 32, 46, 32)], 3),
    "img_lq_ygq": ("images", (64, 64), RED, ring(32, 32, 28) + [(22, 22, 42, 42), (42, 22, 22, 42)], 3),
    # The empty vouchers list (320 x 124 points, over its text): a ticket with its tear line.
    "icon_no_myvoucher": ("images", (320, 124), GREY,
                          [(110, 22, 210, 22), (210, 22, 210, 102), (210, 102, 110, 102), (110, 102, 110, 22)] +
                          [(140, y, 140, y + 6) for y in range(26, 98, 12)] + [(152, 50, 196, 50), (152, 72, 186, 72)],
                          3),
    # A new-password field's frame (280 x 42 points, behind the field): grey, and green while the field is edited.
    "inputbox": ("images", (280, 42), GREY, [(1, 1, 279, 1), (279, 1, 279, 41), (279, 41, 1, 41), (1, 41, 1, 1)], 1),
    "inputbox_c": ("images", (280, 42), GREEN, [(1, 1, 279, 1), (279, 1, 279, 41), (279, 41, 1, 41), (1, 41, 1, 1)],
                   1.5),
    # The followed merchants' empty rating star (14 x 14 points) and the category merchant list's (12 x 12): a grey
    # outline. The whole and the half stars are filled (SHAPES below).
    "icon_star_gray": ("images", (14, 14), GREY, star(14), 1.4),
    "icon_xingxing_03": ("images", (12, 12), GREY, star(12), 1.2),
    # The list's map button in the navigation bar (22 x 22 points): a folded map with a pin on it.
    "baidu_map_icon": ("images", (22, 22), WHITE,
                       [(2, 6, 8, 3), (8, 3, 14, 6), (14, 6, 20, 3), (20, 3, 20, 17), (20, 17, 14, 20),
                        (14, 20, 8, 17), (8, 17, 2, 20), (2, 20, 2, 6), (8, 3, 8, 17), (14, 6, 14, 20)] +
                       ring(11, 9, 2.5, step=30), 1.5),
    # The list's empty-state picture (320 x 275 points, over its text): a shop front with an awning and a sign.
    "photo_zb_03": ("images", (320, 275), GREY,
                    [(90, 90, 230, 90), (90, 90, 80, 120), (230, 90, 240, 120), (80, 120, 240, 120),
                     (90, 120, 90, 215), (230, 120, 230, 215), (70, 215, 250, 215), (140, 215, 140, 160),
                     (140, 160, 180, 160), (180, 160, 180, 215), (110, 60, 210, 60), (210, 60, 210, 80),
                     (210, 80, 110, 80), (110, 80, 110, 60)] + [(x, 90, x - 5, 120) for x in range(110, 230, 20)],
                    3),
    # The nearby home's bar button (20 x 20 points): a magnifier; and the refresh button at the end of its
    # address line (44 x 44 points): a circling arrow.
    "icon_nearby_search": ("images", (20, 20), WHITE, ring(8.5, 8.5, 6, step=30) + [(13, 13, 18, 18)], 2),
    "icon_nearby_refresh": ("images", (44, 44), GREY,
                            ring(22, 22, 9, start=40, end=360, step=20) + [(31, 22, 34, 17), (31, 22, 27, 18)], 2),
    # The coming-soon list's notice (320 x 124 points, over its text): a shop front with a "coming" sign.
    "icon_promptview_merchants": ("images", (320, 124), GREY,
                                  [(120, 40, 200, 40), (120, 40, 112, 58), (200, 40, 208, 58), (112, 58, 208, 58),
                                   (118, 58, 118, 110), (202, 58, 202, 110), (104, 110, 216, 110),
                                   (148, 110, 148, 80), (148, 80, 172, 80), (172, 80, 172, 110),
                                   (130, 12, 190, 12), (190, 12, 190, 30), (190, 30, 130, 30), (130, 30, 130, 12),
                                   (140, 21, 180, 21)] + [(x, 40, x - 4, 58) for x in range(132, 200, 14)],
                                  2.5),
    # The chain stores' marker of the chosen category (4 x 44 points, along the row's left edge).
    "icon_chain_selected": ("images", (4, 44), ORANGE_FILTER, [(2, 0, 2, 44)], 4),
})


# The guide's pages, one picture a page, for the 480- and 568-point-high screens: a title at the top and a
# picture in the middle, in white on the page's colour. The last page also carries the start button where the
# guide screen lays its invisible button (x 60, y 415 or 462, 200 x 48): a white pill with its word.
def guide_page(height, page):
    colour = [(85, 183, 0), (254, 102, 0), (51, 153, 255)][page - 1]
    middle = height * 0.45
    title, picture = [
        ("FREE WIFI", ring(160, middle + 40, 30, 225, 315, 15) + ring(160, middle + 40, 60, 225, 315, 15) +
         ring(160, middle + 40, 90, 225, 315, 15) + [(160, middle + 38, 160, middle + 42)]),
        ("NEARBY DEALS", [(160, middle + 70, 115, middle - 5), (115, middle - 5, 125, middle - 45),
                          (125, middle - 45, 160, middle - 65), (160, middle - 65, 195, middle - 45),
                          (195, middle - 45, 205, middle - 5), (205, middle - 5, 160, middle + 70)] +
         ring(160, middle - 15, 18)),
        ("VELMO", [(110, middle - 50, 160, middle + 50), (160, middle + 50, 210, middle - 50)] +
         ring(160, middle - 40, 20, 225, 315, 15) + ring(160, middle - 40, 40, 225, 315, 15)),
    ][page - 1]
    # As high as 28 points while the title fits 280 points across.
    title_height = min(28, 280 * 6 / (6 * len(title) - 2))
    layers = [(WHITE, words(title, 160, 70, title_height), 4), (WHITE, picture, 6)]
    if page == 3:
        top = 415 if height == 480 else 462
        layers.append((WHITE, [(84, top + 24, 236, top + 24)], 48))
        layers.append((colour, words("START", 160, top + 12, 24), 3.5))
    return (320, height), colour, layers


GUIDES = {"guide%d_%d" % (height, page): guide_page(height, page) for height in (480, 568) for page in (1, 2, 3)}


# The points guide's pages, 416 and 504 points high under the navigation bar: "SHARE" over a paper plane, then
# "READ" over an open page, in white on the page's colour from "IntegralDescriptionList.plist".
def points_guide_page(height, page):
    colour = [(239, 150, 73), (112, 192, 113)][page - 1]
    middle = height * 0.5
    title, picture = [
        ("SHARE", [(100, middle, 220, middle - 50), (220, middle - 50, 170, middle + 60), (170, middle + 60, 150, middle + 15),
                   (150, middle + 15, 100, middle), (150, middle + 15, 220, middle - 50)]),
        ("READ", [(160, middle - 40, 160, middle + 50), (160, middle - 40, 100, middle - 50), (100, middle - 50, 100, middle + 40),
                  (100, middle + 40, 160, middle + 50), (160, middle - 40, 220, middle - 50), (220, middle - 50, 220, middle + 40),
                  (220, middle + 40, 160, middle + 50)]),
    ][page - 1]
    return (320, height), colour, [(WHITE, words(title, 160, 60, 28), 4), (WHITE, picture, 5)]


GUIDES.update({"integral_guide%d_%d" % (kind, page): points_guide_page(height, page)
               for kind, height in ((4, 416), (5, 504)) for page in (1, 2)})


# The picture of a sent place (119 x 119 points, cut to the location bubble's shape): a dark map of streets with a
# pin on the place, and below it a darker band where the bubble writes the address in white over the picture.
MAP = (74, 98, 110)
PICTURES = {
    "Fav_Cell_Loc": ((119, 119), MAP,
                     [((104, 128, 140), [(0, 24, 119, 24), (0, 52, 119, 52), (30, 0, 30, 70), (88, 0, 88, 70),
                                         (0, 70, 119, 6)], 7),
                      ((34, 44, 52), [(-30, 94, 149, 94)], 52),
                      (RED, [(60, 58, 48, 38), (48, 38, 48, 28), (48, 28, 54, 18), (54, 18, 60, 15), (60, 15, 66, 18),
                             (66, 18, 72, 28), (72, 28, 72, 38), (72, 38, 60, 58)] + ring(60, 30, 4, step=30), 3)]),
}


# The chat's voice animation (20 x 20 points beside the bubble's tail): a dot and up to three sound waves
# opening away from the sender's side; the still picture shows all three.
def voice_waves(sender, count):
    cx = 15 if sender else 5
    start = 135 if sender else -45
    segments = [(cx, 10, cx + (-0.1 if sender else 0.1), 10)]
    for radius in (4.5, 8.5, 12.5)[:count]:
        segments += ring(cx, 10, radius, start, start + 90, 15)
    return segments


for _side, _sender in (("Sender", True), ("Receiver", False)):
    _colour = (40, 40, 40) if _sender else (110, 110, 110)
    IMAGES[_side + "VoiceNodePlaying"] = ("images", (20, 20), _colour, voice_waves(_sender, 3), 2)
    for _frame in range(4):
        IMAGES["%sVoiceNodePlaying00%d" % (_side, _frame)] = ("images", (20, 20), _colour,
                                                               voice_waves(_sender, _frame), 2)

# A chat sender without a picture (50 x 50 points, cut round by the row): a head and shoulders.
IMAGES["avatar"] = ("images", (50, 50), (150, 160, 170),
                    [(19, 12, 31, 12), (31, 12, 31, 26), (31, 26, 19, 26), (19, 26, 19, 12), (9, 44, 16, 32),
                     (16, 32, 34, 32), (34, 32, 41, 44)], 3)
FILLS["avatar"] = (214, 222, 230, 255)
# The play mark over a video message's cover (40 x 40 points): a triangle in a ring.
IMAGES["MessageVideoPlay"] = ("images", (40, 40), WHITE,
                              ring(20, 20, 17, 0, 360, 15) + [(16, 12, 16, 28), (16, 28, 29, 20), (29, 20, 16, 12)],
                              2.5)

# The multimedia menu's entries (60 x 60 points, the menu's icon buttons) on a white tile: a picture of hills
# and a sun for the photo library, a camera, a map pin for the current place.
_TILE = [(4, 4, 56, 4), (56, 4, 56, 56), (56, 56, 4, 56), (4, 56, 4, 4)]
IMAGES["icon_chatpanel_photo"] = ("images", (60, 60), GREY,
                                  _TILE + [(16, 18, 44, 18), (44, 18, 44, 42), (44, 42, 16, 42), (16, 42, 16, 18),
                                           (16, 40, 25, 30), (25, 30, 32, 37), (32, 37, 36, 33), (36, 33, 44, 40)]
                                  + ring(37, 24, 3), 1.5)
IMAGES["icon_chatpanel_camere"] = ("images", (60, 60), GREY,
                                   _TILE + [(14, 22, 46, 22), (46, 22, 46, 42), (46, 42, 14, 42), (14, 42, 14, 22),
                                            (24, 22, 26, 17), (26, 17, 34, 17), (34, 17, 36, 22)]
                                   + ring(30, 32, 6), 1.5)
IMAGES["icon_chatpanel_location"] = ("images", (60, 60), GREY,
                                     _TILE + [(30, 46, 20, 30), (20, 30, 20, 24), (20, 24, 25, 16), (25, 16, 30, 14),
                                              (30, 14, 35, 16), (35, 16, 40, 24), (40, 24, 40, 30), (40, 30, 30, 46)]
                                     + ring(30, 25, 4), 1.5)
for _name in ("icon_chatpanel_photo", "icon_chatpanel_camere", "icon_chatpanel_location"):
    FILLS[_name] = (255, 255, 255, 255)

# The merchant search's field in the navigation bar (270 x 30 points behind the field): a pale rounded frame,
# and the magnifier at the field's start (24 x 24 points).
FILLS["icon_nearby_searchback"] = (255, 255, 255, 60)
IMAGES["icon_nearby_searchback"] = ("images", (270, 30), WHITE,
                                    [(6, 1, 264, 1), (264, 1, 269, 6), (269, 6, 269, 24), (269, 24, 264, 29),
                                     (264, 29, 6, 29), (6, 29, 1, 24), (1, 24, 1, 6), (1, 6, 6, 1)], 1)
IMAGES["icon_search_small"] = ("images", (24, 24), WHITE, ring(10, 10, 6, 0, 360, 30) + [(14.5, 14.5, 20, 20)], 2)

# The chat bubbles (60 x 120 points, stretched between caps of 30, 28, 85 and 28 points): a rounded body with a
# tail near the top on the sender's side. Solid ones stand behind texts and voices; the plain ones, set but
# hidden behind emotions, are a lighter outline.
BUBBLE_SIZE = (60, 120)
BUBBLES = {
    "weChatBubble_Sending_Solid": (True, (160, 231, 90), (130, 200, 70)),
    "weChatBubble_Receiving_Solid": (False, (255, 255, 255), (208, 208, 208)),
    "weChatBubble_Sending": (True, (235, 250, 220), (160, 231, 90)),
    "weChatBubble_Receiving": (False, (250, 250, 250), (220, 220, 220)),
}


def inside_bubble(x, y, sender, inset=0.0):
    """Whether the point (in points) lies in the bubble's body or tail, shrunk by `inset`."""
    w, h = BUBBLE_SIZE
    left, right = (0.0, w - 6.0) if sender else (6.0, float(w))
    left, right, top, bottom = left + inset, right - inset, inset, h - inset
    radius = max(0.0, 8.0 - inset)
    if left <= x <= right and top <= y <= bottom:
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        if math.hypot(x - cx, y - cy) <= radius:
            return True
    # The tail: a triangle from the body's edge (y 12 to 26) to a point at y 16 on the outer edge.
    tip_x = (w - inset * 1.5) if sender else inset * 1.5
    edge_x = right if sender else left
    span = (edge_x - x) / (edge_x - tip_x) if edge_x != tip_x else 2
    if 0 <= span <= 1:
        upper = 12 + inset + (16 - 12 - inset) * span
        lower = 26 - inset + (16 - 26 + inset) * span
        return upper <= y <= lower
    return False


def bubble(scale, sender, fill, border, samples=4):
    """The bubble as an RGBA picture: a one-point border of `border` around a body of `fill`."""
    w, h = BUBBLE_SIZE[0] * scale, BUBBLE_SIZE[1] * scale
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            outer = inner = 0
            for sy in range(samples):
                for sx in range(samples):
                    px = (x + (sx + 0.5) / samples) / scale
                    py = (y + (sy + 0.5) / samples) / scale
                    if inside_bubble(px, py, sender):
                        outer += 1
                        if inside_bubble(px, py, sender, 1.0):
                            inner += 1
            total = samples * samples
            if outer == 0:
                row += b"\x00\x00\x00\x00"
                continue
            share = inner / outer
            row += bytes(round(fill[i] * share + border[i] * (1 - share)) for i in range(3))
            row += bytes([round(255 * outer / total)])
        rows.append(bytes(row))
    return w, h, b"".join(rows)


def paint(size, scale, background, layers):
    """An opaque picture: `background`, then each layer's segments in its colour, antialiased."""
    w, h = size[0] * scale, size[1] * scale
    pixels = [bytearray(bytes(background) * w) for _ in range(h)]
    for colour, segments, width in layers:
        for (x, y), a in coverage(size, scale, segments, width).items():
            row = pixels[y]
            for i in range(3):
                row[x * 3 + i] = round(colour[i] * a + row[x * 3 + i] * (1 - a))
    raw = bytearray()
    for row in pixels:
        raw += b"\x00"
        for x in range(w):
            raw += row[x * 3:x * 3 + 3] + b"\xff"
    return w, h, bytes(raw)

def distance_to_segment(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def coverage(size, scale, segments, width, samples=4):
    """Per pixel near the segments, the share of its samples (samples x samples) within width / 2 of any of them.
    Only the pixels around each segment are sampled, so that large pictures draw in seconds."""
    w, h = size[0] * scale, size[1] * scale
    masks = {}
    for (x0, y0, x1, y1) in segments:
        reach = width / 2 + 1
        left = max(0, int((min(x0, x1) - reach) * scale))
        right = min(w, int((max(x0, x1) + reach) * scale) + 1)
        top = max(0, int((min(y0, y1) - reach) * scale))
        bottom = min(h, int((max(y0, y1) + reach) * scale) + 1)
        for y in range(top, bottom):
            for x in range(left, right):
                mask = 0
                bit = 1
                for sy in range(samples):
                    for sx in range(samples):
                        px = (x + (sx + 0.5) / samples) / scale
                        py = (y + (sy + 0.5) / samples) / scale
                        if distance_to_segment(px, py, x0, y0, x1, y1) <= width / 2:
                            mask |= bit
                        bit <<= 1
                if mask:
                    masks[(x, y)] = masks.get((x, y), 0) | mask
    return {point: bin(mask).count("1") / (samples * samples) for point, mask in masks.items()}


def inside_polygon(px, py, corners):
    """Whether the point lies inside the polygon (even-odd)."""
    inside = False
    for (x0, y0), (x1, y1) in zip(corners, corners[1:] + corners[:1]):
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def fill_coverage(size, scale, corners, samples=4):
    """Per pixel inside the polygon's bounds, the share of its samples that lie inside the polygon."""
    w, h = size[0] * scale, size[1] * scale
    left = max(0, int(min(x for x, _ in corners) * scale))
    right = min(w, int(max(x for x, _ in corners) * scale) + 1)
    top = max(0, int(min(y for _, y in corners) * scale))
    bottom = min(h, int(max(y for _, y in corners) * scale) + 1)
    shares = {}
    for y in range(top, bottom):
        for x in range(left, right):
            hits = sum(1 for sy in range(samples) for sx in range(samples)
                       if inside_polygon((x + (sx + 0.5) / samples) / scale, (y + (sy + 0.5) / samples) / scale,
                                         corners))
            if hits:
                shares[(x, y)] = hits / (samples * samples)
    return shares


def clipped(shares, scale, clip, samples=4):
    """The shares kept on the clip's side of its upright line, a pixel across it by the part of its samples there."""
    if clip is None:
        return shares
    side, line = clip
    kept = {}
    for (x, y), share in shares.items():
        on_left = sum(1 for sx in range(samples) if (x + (sx + 0.5) / samples) / scale < line) / samples
        part = on_left if side == "left" else 1 - on_left
        if part > 0:
            kept[(x, y)] = share * part
    return kept


def shapes(size, scale, layers):
    """A picture over a clear ground: each layer laid over the ones before it, antialiased."""
    w, h = size[0] * scale, size[1] * scale
    colours = [[(0.0, 0.0, 0.0)] * w for _ in range(h)]
    alphas = [[0.0] * w for _ in range(h)]
    for kind, colour, geometry, width, clip in layers:
        shares = fill_coverage(size, scale, geometry) if kind == "fill" else coverage(size, scale, geometry, width)
        for (x, y), a in clipped(shares, scale, clip).items():
            below = alphas[y][x] * (1 - a)
            total = a + below
            colours[y][x] = tuple((colour[i] * a + colours[y][x][i] * below) / total for i in range(3))
            alphas[y][x] = total
    raw = bytearray()
    for y in range(h):
        raw += b"\x00"
        for x in range(w):
            raw += bytes(round(c) for c in colours[y][x]) + bytes([round(255 * alphas[y][x])])
    return w, h, bytes(raw)


def draw(size, scale, colour, segments, width, fill=None):
    w, h = size[0] * scale, size[1] * scale
    covered = coverage(size, scale, segments, width)
    rows = []
    for y in range(h):
        row = bytearray([0])  # PNG filter: none
        for x in range(w):
            alpha = round(255 * covered.get((x, y), 0))
            if fill is None:
                row += bytes(colour) + bytes([alpha])
            else:
                a = alpha / 255
                row += bytes(round(colour[i] * a + fill[i] * (1 - a)) for i in range(3)) + bytes([fill[3]])
        rows.append(bytes(row))
    return w, h, b"".join(rows)


def png(w, h, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    for name, (folder, size, colour, segments, width) in sorted(IMAGES.items()):
        directory = os.path.join(root, folder)
        os.makedirs(directory, exist_ok=True)
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(directory, name + suffix + ".png")
            with open(path, "wb") as out:
                out.write(png(*draw(size, scale, colour, segments, width, FILLS.get(name))))
            print(os.path.relpath(path, os.path.join(root, "..")))
    for name, (folder, size, layers) in sorted(SHAPES.items()):
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(root, folder, name + suffix + ".png")
            with open(path, "wb") as out:
                out.write(png(*shapes(size, scale, layers)))
            print(os.path.relpath(path, os.path.join(root, "..")))
    for name, (sender, fill, border) in sorted(BUBBLES.items()):
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(root, "images", name + suffix + ".png")
            with open(path, "wb") as out:
                out.write(png(*bubble(scale, sender, fill, border)))
            print(os.path.relpath(path, os.path.join(root, "..")))
    for name, (size, colour, layers) in sorted({**GUIDES, **PICTURES}.items()):
        directory = os.path.join(root, "images")
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(directory, name + suffix + ".png")
            with open(path, "wb") as out:
                out.write(png(*paint(size, scale, colour, layers)))
            print(os.path.relpath(path, os.path.join(root, "..")))
    for name, (folder, size, colour) in sorted(BACKGROUNDS.items()):
        directory = os.path.join(root, folder)
        os.makedirs(directory, exist_ok=True)
        for scale, suffix in ((1, ""), (2, "@2x")):
            w, h = size[0] * scale, size[1] * scale
            # A fourth component is the colour's opacity; without one it is opaque.
            rgba = bytes(colour[:3]) + bytes([colour[3] if len(colour) > 3 else 255])
            row = b"\x00" + rgba * w
            path = os.path.join(directory, name + suffix + ".png")
            with open(path, "wb") as out:
                out.write(png(w, h, row * h))
            print(os.path.relpath(path, os.path.join(root, "..")))
    # The default device's photo library (devices/default.json lists them): pictures as a phone camera takes
    # them, larger than any avatar, so that a pick is cut and shrunk as a real one is.
    photos = os.path.join(root, "..", "devices", "photos")
    os.makedirs(photos, exist_ok=True)
    for name, (size, colour, layers) in sorted(PHOTOS.items()):
        path = os.path.join(photos, name + ".png")
        with open(path, "wb") as out:
            out.write(png(*paint(size, 1, colour, layers)))
        print(os.path.relpath(path, os.path.join(root, "..")))


# name -> (size in pixels, background, layers as for the guide pages)
PHOTOS = {
    "portrait": ((480, 640), (236, 214, 190), [((120, 90, 60), [(190, 200, 290, 200), (290, 200, 290, 330),
                                                                 (290, 330, 190, 330), (190, 330, 190, 200),
                                                                 (110, 560, 160, 420), (160, 420, 320, 420),
                                                                 (320, 420, 370, 560)], 14)]),
    "street": ((640, 480), (170, 200, 230), [((90, 90, 90), [(0, 360, 640, 360), (80, 360, 80, 160),
                                                             (80, 160, 220, 160), (220, 160, 220, 360)], 10)]),
}


if __name__ == "__main__":
    main()
