/*
 * Gives the shared merchant page its title and refresh notice name.
 */
#include "merchants/TicketInfoViewController.h"

TicketInfoViewController::TicketInfoViewController() : MerchantWebPage(kTitle, kTicketListShouldRefreshNotification) {}
