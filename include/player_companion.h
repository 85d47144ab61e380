/* player_companion.h: for authors of a companion plug-in, the component inside a player that keeps
 * the remote-control window through which the grebe (foobar2000), sorbet (Winamp 3), gxp (Windows
 * Media Player) and rzx (RZX 3 player) drivers steer it. Plain C89, also C++. It includes no other
 * header and needs none; the numbers are written out, so it goes before or after windows.h alike.
 *
 * The window: top-level (it may stay hidden; a message-only window is not found), of the class
 * below, one at a time, alive exactly while the player runs, registered and titled in Unicode. Every
 * message but RCM_EJECT is sent and waited for with no time-out, so answer at once. lParam is
 * always 0; read wParam as (int)wParam, its low 32 bits, which may be negative. Answers are read as
 * signed 32-bit values. share/doc/player-drivers/docs/companion-protocol.md in the release says the
 * rest.
 */
#ifndef PLAYER_COMPANION_H
#define PLAYER_COMPANION_H

/* The messages, WM_USER (1024) + 1 to + 16. */
enum {
    RCM_PLAY = 1025,        /* start, or resume from pause */
    RCM_STOP = 1026,        /* stop */
    RCM_PAUSE = 1027,       /* pause */
    RCM_NEXT = 1028,        /* next track */
    RCM_PREV = 1029,        /* previous track */
    RCM_EJECT = 1030,       /* the player's eject (open file) action; posted, its answer not read */
    RCM_SETVOLUME = 1031,   /* wParam: the volume on the companion's scale */
    RCM_GETSTATE = 1032,    /* answer: the companion's play-state code */
    RCM_GETLENGTH = 1033,   /* answer: the track's length in the companion's time unit */
    RCM_GETPOSITION = 1034, /* answer: the position in the companion's time unit */
    RCM_GETVOLUME = 1035,   /* answer: the volume on the companion's scale */
    RCM_GETREPEAT = 1036,   /* answer: repeat, 1 on, 0 off */
    RCM_SETREPEAT = 1037,   /* gxp: wParam the host's value, set repeat; the others: wParam 0, toggle */
    RCM_SHUFFLE = 1038,     /* gxp: the shuffle query; the others: wParam 0, toggle shuffle */
    RCM_UPDATETITLE = 1039, /* set the window's text to the title before answering */
    RCM_SETSHUFFLE = 1040   /* gxp only: wParam the host's value, set shuffle */
};

/* The window classes, as the drivers look them up, and each in UTF-16 (a wide literal, for
 * RegisterClassW and CreateWindowW; C89 cannot widen the narrow one, L"" RCM_GREBE_CLASS being C99). */
#define RCM_GREBE_CLASS    "MVS_REMOTE_CONTROL"
#define RCM_SORBET_CLASS   "MVS_REMOTE_CONTROL_WND"
#define RCM_GXP_CLASS      "GXPMVSRC_WINDOW"
#define RCM_RZX_CLASS      "Marvoss RZX control"
#define RCM_GREBE_CLASS_W  L"MVS_REMOTE_CONTROL"
#define RCM_SORBET_CLASS_W L"MVS_REMOTE_CONTROL_WND"
#define RCM_GXP_CLASS_W    L"GXPMVSRC_WINDOW"
#define RCM_RZX_CLASS_W    L"Marvoss RZX control"

/* Per companion: the play-state codes RCM_GETSTATE answers, the time unit of RCM_GETLENGTH and
 * RCM_GETPOSITION (milliseconds per unit: 1000 for whole seconds, 1 for milliseconds), and the
 * volume scale of RCM_GETVOLUME and RCM_SETVOLUME. */

/* grebe, foobar2000. */
enum {
    RCM_GREBE_STATE_STOPPED = 0,
    RCM_GREBE_STATE_PAUSED = 1,
    RCM_GREBE_STATE_PLAYING = 2,
    RCM_GREBE_MS_PER_UNIT = 1000,
    RCM_GREBE_VOLUME_SILENT = -10000,
    RCM_GREBE_VOLUME_FULL = 0
};

/* sorbet, Winamp 3: times in milliseconds, read as unsigned 32-bit; the interface's own volume. */
enum {
    RCM_SORBET_STATE_PAUSED = -1,
    RCM_SORBET_STATE_STOPPED = 0,
    RCM_SORBET_STATE_PLAYING = 1,
    RCM_SORBET_MS_PER_UNIT = 1,
    RCM_SORBET_VOLUME_SILENT = 0,
    RCM_SORBET_VOLUME_FULL = 255
};

/* gxp, Windows Media Player: the player's own play-state numbering. 0, 1, 2 and 10 count as not
 * playing, every other code as playing. */
enum {
    RCM_GXP_STATE_UNDEFINED = 0,
    RCM_GXP_STATE_STOPPED = 1,
    RCM_GXP_STATE_PAUSED = 2,
    RCM_GXP_STATE_PLAYING = 3,
    RCM_GXP_STATE_SCAN_FORWARD = 4,
    RCM_GXP_STATE_SCAN_REVERSE = 5,
    RCM_GXP_STATE_BUFFERING = 6,
    RCM_GXP_STATE_WAITING = 7,
    RCM_GXP_STATE_MEDIA_ENDED = 8,
    RCM_GXP_STATE_TRANSITIONING = 9,
    RCM_GXP_STATE_READY = 10,
    RCM_GXP_STATE_RECONNECTING = 11,
    RCM_GXP_MS_PER_UNIT = 1000,
    RCM_GXP_VOLUME_SILENT = 0,
    RCM_GXP_VOLUME_FULL = 100
};

/* rzx, RZX 3 player: only 2 counts as playing; 0, 1 and 3 are not playing. */
enum {
    RCM_RZX_STATE_STOPPED = 0,
    RCM_RZX_STATE_PAUSED = 1,
    RCM_RZX_STATE_PLAYING = 2,
    RCM_RZX_STATE_NOT_PLAYING = 3,
    RCM_RZX_MS_PER_UNIT = 1000,
    RCM_RZX_VOLUME_SILENT = 0,
    RCM_RZX_VOLUME_FULL = 100
};

#endif /* PLAYER_COMPANION_H */
